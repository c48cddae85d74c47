/*
 * Keeps, for each thread, a map from caller key to a Qt connection name, so a thread only ever
 * finds its own connections. Names come from one counter shared by all threads; a connection is
 * removed when its key is forgotten or added again, or when the thread ends.
 */
#include "journal/thread_connections.h"

#include <QThreadStorage>
#include <atomic>
#include <map>

namespace {

// The connections of one thread by key, closed with the thread.
struct ThreadConnections {
    std::map<QString, QString> nameByKey;
    ThreadConnections() = default;
    ThreadConnections(const ThreadConnections&) = delete;
    ThreadConnections& operator=(const ThreadConnections&) = delete;
    ~ThreadConnections()
    {
        for (const auto& [key, name] : nameByKey) QSqlDatabase::removeDatabase(name);
    }
};

ThreadConnections& connectionsOfThisThread()
{
    static QThreadStorage<ThreadConnections*> storage;
    // Made on first use; QThreadStorage deletes it when the thread ends, which runs the destructor
    // above.
    if (!storage.hasLocalData()) storage.setLocalData(new ThreadConnections);
    return *storage.localData();
}

QString newConnectionName()
{
    // Atomic because Qt connection names are shared by the whole process and threads may ask at
    // once: successive calls give tolvane-journal-1, then tolvane-journal-2.
    static std::atomic<int> counter{0};
    return QStringLiteral("tolvane-journal-%1").arg(++counter);
}

}  // namespace

QSqlDatabase threadConnection(const QString& key)
{
    const auto& names = connectionsOfThisThread().nameByKey;
    const auto found = names.find(key);
    return found == names.end() ? QSqlDatabase() : QSqlDatabase::database(found->second);
}

QSqlDatabase addThreadConnection(const QString& key, const QString& driver)
{
    // Adding a key again first removes its earlier connection, so the map holds one name per key.
    forgetThreadConnection(key);
    const QString name = newConnectionName();
    connectionsOfThisThread().nameByKey[key] = name;
    return QSqlDatabase::addDatabase(driver, name);
}

void forgetThreadConnection(const QString& key)
{
    auto& names = connectionsOfThisThread().nameByKey;
    const auto found = names.find(key);
    if (found == names.end()) return;
    // Copied before erase, which would leave found dangling.
    const QString name = found->second;
    names.erase(found);
    QSqlDatabase::removeDatabase(name);
}
