#include "journal/shared_journal.h"

#include "journal/entry_row.h"
#include "journal/journal_settings.h"
#include "journal/server_watch.h"
#include "journal/thread_connections.h"
#include "tolvane_error.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <list>

namespace {

// How many entries go to the server in one transaction.
constexpr int CopyBatch = 100;

// An entry's columns between the counter's key and its bytes.
const QStringList SharedSchema = {
    QStringLiteral("CREATE TABLE IF NOT EXISTS tolvane_journal("
                   "counter TEXT NOT NULL, journal_uuid TEXT NOT NULL, local_id BIGINT NOT NULL, %1, "
                   "bytes BYTEA NOT NULL, drawer_kick BYTEA, copied_at TIMESTAMPTZ NOT NULL DEFAULT now(), "
                   "PRIMARY KEY(counter, journal_uuid, local_id))")
        .arg(postgresEntryColumns()),
    QStringLiteral("CREATE INDEX IF NOT EXISTS tolvane_journal_time ON tolvane_journal(time)"),
};

// A libpq connection value, quoted.
QString quotedValue(QString value)
{
    return u'\'' + value.replace(u'\\', QLatin1String("\\\\")).replace(u'\'', QLatin1String("\\'")) + u'\'';
}

QString where(const SharedAddress& address)
{
    const QString host = address.host.isEmpty() ? QStringLiteral("localhost") : address.host;
    return QStringLiteral("%1:%2").arg(host).arg(address.port);
}

// Why the server said no, in words; libpq's own text is English.
QString reasonOf(const QSqlError& error, const SharedAddress& address)
{
    const QString text = error.databaseText() + u' ' + error.driverText();
    if (text.contains(QLatin1String("password")) || text.contains(QLatin1String("authentication")))
        return QStringLiteral("server riwayat bersama %1 menolak pengguna \"%2\"; periksa kata sandi di ~/.pgpass")
            .arg(where(address), address.user);
    if (error.type() == QSqlError::ConnectionError)
        return QStringLiteral("server riwayat bersama %1 tidak dapat dihubungi").arg(where(address));
    return QStringLiteral("server riwayat bersama %1 menolak: %2").arg(where(address), error.databaseText().trimmed());
}

QString noAnswer(const SharedAddress& address)
{
    return QStringLiteral("server riwayat bersama %1 tidak menjawab dalam %2 detik")
        .arg(where(address))
        .arg(SharedTimeLimitSeconds);
}

// A connection of this thread's own, closed with it.
class ThreadConnection {
public:
    explicit ThreadConnection(const QString& key) : key_(key), db_(addThreadConnection(key, QStringLiteral("QPSQL"))) {}
    ~ThreadConnection()
    {
        db_ = QSqlDatabase();
        forgetThreadConnection(key_);
    }
    ThreadConnection(const ThreadConnection&) = delete;
    ThreadConnection& operator=(const ThreadConnection&) = delete;
    QSqlDatabase& db() { return db_; }

private:
    QString key_;
    QSqlDatabase db_;
};

// One use of the shared server: a connection made for it and closed after
// it, every call on it limited to SharedTimeLimitSeconds and to STOP.
// QPSQL talks to the server in more places than exec(): in open(), and in
// prepare() and a prepared query's end; the session holds its prepared
// queries so that those are limited too.
class SharedSession {
public:
    SharedSession(const SharedAddress& address, ServerStop& stop)
        : address_(address), stop_(stop), connection_(QStringLiteral("shared ") + address.shown),
          watch_(address.port, stop)
    {
        QSqlDatabase& db = connection_.db();
        if (!db.isValid())
            throw TolvaneError(QStringLiteral("driver PostgreSQL untuk Qt tidak terpasang (paket libqt6sql6-psql)"));
        db.setHostName(address.host);
        db.setPort(address.port);
        db.setDatabaseName(address.database);
        db.setUserName(address.user);
        db.setConnectOptions(address.options);
        call([&] { return db.open(); }, [&] { return db.lastError(); });
        makeSharedTable();
    }
    ~SharedSession()
    {
        watch_.callStarts(std::chrono::seconds(SharedTimeLimitSeconds));
        prepared_.clear();
        watch_.callEnds();
    }
    SharedSession(const SharedSession&) = delete;
    SharedSession& operator=(const SharedSession&) = delete;

    QSqlQuery& prepare(const QString& sql)
    {
        QSqlQuery& query = prepared_.emplace_back(connection_.db());
        call([&] { return query.prepare(sql); }, [&] { return query.lastError(); });
        return query;
    }
    void run(QSqlQuery& query)
    {
        call([&] { return query.exec(); }, [&] { return query.lastError(); });
    }
    void run(const QString& sql)
    {
        QSqlQuery query(connection_.db());
        call([&] { return query.exec(sql); }, [&] { return query.lastError(); });
    }
    void begin()
    {
        QSqlDatabase& db = connection_.db();
        call([&] { return db.transaction(); }, [&] { return db.lastError(); });
    }
    void commit()
    {
        QSqlDatabase& db = connection_.db();
        call([&] { return db.commit(); }, [&] { return db.lastError(); });
    }

private:
    // DONE makes the call and says whether it went; LASTERROR says why not.
    template <typename Call, typename Error>
    void call(Call done, Error lastError)
    {
        if (stop_.over() || watch_.hungUp()) throw TolvaneError(noAnswer(address_));
        watch_.callStarts(std::chrono::seconds(SharedTimeLimitSeconds));
        const bool went = done();
        watch_.callEnds();
        if (watch_.hungUp()) throw TolvaneError(noAnswer(address_));
        if (!went) throw TolvaneError(reasonOf(lastError(), address_));
    }

    void makeSharedTable()
    {
        for (const QString& sql : SharedSchema) {
            // Two counters making the table at once: one of them loses the
            // race and finds it made when it tries again.
            try {
                run(sql);
            } catch (const TolvaneError&) {
                if (watch_.hungUp()) throw;
                run(sql);
            }
        }
    }

    const SharedAddress& address_;
    ServerStop& stop_;
    // In this order: the watch begins before the connection opens and ends
    // before it closes.
    ThreadConnection connection_;
    ServerWatch watch_;
    std::list<QSqlQuery> prepared_;
};


QVariant optional(const QByteArray& bytes)
{
    return bytes.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(bytes);
}

const QString InsertEntry =
    QStringLiteral("INSERT INTO tolvane_journal(counter, journal_uuid, local_id, %1, bytes, drawer_kick) "
                   "VALUES(?, ?, ?, %2, ?, ?) "
                   "ON CONFLICT (counter, journal_uuid, local_id) DO UPDATE SET outcome = EXCLUDED.outcome, "
                   "message = EXCLUDED.message, job_id = EXCLUDED.job_id, copied_at = now()")
        .arg(entryColumnNames(), postgresEntryValues());

// COPIES in one transaction, through INSERT, a prepared InsertEntry.
void copyBatch(SharedSession& session, QSqlQuery& insert, const std::vector<JournalCopy>& copies,
               const QString& counter, const QString& uuid)
{
    session.begin();
    for (const JournalCopy& copy : copies) {
        const JournalEntry& e = copy.entry;
        const QVariantList values = QVariantList{QVariant(counter), QVariant(uuid), QVariant(e.id)} + entryValues(e)
                                    + QVariantList{QVariant(copy.bytes.isNull() ? QByteArray("") : copy.bytes),
                                                   optional(copy.drawerKick)};
        for (const QVariant& value : values) insert.addBindValue(value);
        session.run(insert);
    }
    session.commit();
}

// A parameter's name however it is spelled: percent-decoded until nothing
// is left to decode, without spaces, in small letters.
QString plainName(QString name)
{
    for (QString decoded; (decoded = QUrl::fromPercentEncoding(name.toUtf8())) != name;) name = decoded;
    static const QRegularExpression Space(QStringLiteral("\\s"));
    return name.remove(Space).toLower();
}

// password, sslpassword, in any spelling.
bool isPasswordName(const QString& name) { return plainName(name).contains(QLatin1String("password")); }

// The query's parameters as written, NAME=VALUE, each still encoded; a
// semicolon taken for an ampersand, as it may be meant.
QStringList writtenParameters(const QUrl& url)
{
    static const QRegularExpression Separator(QStringLiteral("[&;]"));
    return url.query(QUrl::FullyEncoded).split(Separator, Qt::SkipEmptyParts);
}

// kasir:rahasia@, kasir:@, kasir%3Arahasia@
bool userHoldsPassword(const QUrl& url)
{
    return !url.password().isEmpty() || url.userInfo().contains(u':')
           || url.userName(QUrl::FullyDecoded).contains(u':');
}

bool holdsPassword(const QUrl& url)
{
    if (userHoldsPassword(url)) return true;
    for (const QString& parameter : writtenParameters(url))
        if (isPasswordName(parameter.section(u'=', 0, 0))) return true;
    return false;
}

// URL as a message shows it: a password in it as ***.
QString shownAddress(QUrl url)
{
    if (userHoldsPassword(url)) {
        url.setUserName(url.userName(QUrl::FullyDecoded).section(u':', 0, 0), QUrl::DecodedMode);
        url.setPassword(QStringLiteral("***"));
    }
    QStringList parameters = writtenParameters(url);
    for (QString& parameter : parameters) {
        const QString name = parameter.section(u'=', 0, 0);
        if (isPasswordName(name)) parameter = name + QStringLiteral("=***");
    }
    if (url.hasQuery()) url.setQuery(parameters.join(u'&'), QUrl::StrictMode);
    return url.toString();
}

}  // namespace

SharedAddress sharedAddress(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // What Qt cannot read may hold a password anywhere: it is not shown.
    if (!url.isValid())
        throw TolvaneError(QStringLiteral("Alamat riwayat bersama (journalShared) tidak dapat dibaca; tulis "
                                          "postgresql://PENGGUNA@SERVER:PORT/BASISDATA"));
    if (holdsPassword(url))
        throw TolvaneError(QStringLiteral("Alamat riwayat bersama \"%1\" memuat kata sandi; hapus kata sandi dari "
                                          "journalShared dan simpan di ~/.pgpass")
                               .arg(shownAddress(url)));
    const QList<QPair<QString, QString>> parameters = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    static const QRegularExpression Keyword(QStringLiteral("\\A[a-z_]+\\z"));
    for (const auto& [key, value] : parameters)
        if (!Keyword.match(key).hasMatch())
            throw TolvaneError(QStringLiteral("Alamat riwayat bersama memuat parameter \"%1\" yang tidak dikenal")
                                   .arg(visibleText(key)));
    const QString scheme = url.scheme();
    if ((scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres")) ||
        url.path().count(u'/') > 1 || url.hasFragment())
        throw TolvaneError(QStringLiteral("Alamat riwayat bersama \"%1\" tidak dikenal; tulis "
                                          "postgresql://PENGGUNA@SERVER:PORT/BASISDATA")
                               .arg(shownAddress(url)));
    SharedAddress address;
    address.shown = shownAddress(url);
    address.host = url.host();
    address.port = url.port(address.port);
    address.database = url.path().mid(1);
    address.user = url.userName();
    QStringList options;
    QString serverOptions;
    for (const auto& [key, value] : parameters) {
        if (key == QLatin1String("options")) {
            serverOptions = value + u' ';
        } else if (key == QLatin1String("port")) {
            // Where the connection is watched (see server_watch.h).
            bool number = false;
            address.port = value.toInt(&number);
            if (!number || address.port < 1 || address.port > 65535)
                throw TolvaneError(QStringLiteral("Alamat riwayat bersama \"%1\": port \"%2\" tidak sah")
                                       .arg(address.shown, visibleText(value)));
        } else {
            options << key + u'=' + quotedValue(value);
        }
    }
    // After the address's own parameters: libpq takes the last of each.
    const QString limitMs = QString::number(SharedTimeLimitSeconds * 1000);
    options << QStringLiteral("connect_timeout=%1").arg(SharedConnectTimeoutSeconds)
            << QStringLiteral("keepalives_idle=%1").arg(SharedTimeLimitSeconds)
            << QStringLiteral("keepalives_interval=1") << QStringLiteral("keepalives_count=3")
            << QStringLiteral("tcp_user_timeout=") + limitMs
            << QStringLiteral("options=")
                   + quotedValue(serverOptions + QStringLiteral("-c statement_timeout=") + limitMs);
    address.options = options.join(u';');
    return address;
}

int copyToShared(Journal& local, const SharedAddress& address, const QString& counter, ServerStop& stop)
{
    const QString uuid = local.uuid();
    if (uuid.isEmpty()) return 0;  // the local journal cannot be read: nothing to copy
    SharedSession session(address, stop);
    QSqlQuery& insert = session.prepare(InsertEntry);
    int copied = 0;
    qint64 after = 0;
    for (;;) {
        const std::vector<JournalCopy> copies = local.waitingForCopy(CopyBatch, after);
        if (copies.empty()) return copied;
        copyBatch(session, insert, copies, counter, uuid);
        std::vector<qint64> ids;
        for (const JournalCopy& copy : copies) ids.push_back(copy.entry.id);
        // Should marking fail, they are sent again later and stay one row each.
        local.markCopied(ids);
        copied += int(copies.size());
        after = ids.back();
    }
}

std::vector<SharedEntry> sharedEntries(const SharedAddress& address, int limit)
{
    ServerStop stop;
    SharedSession session(address, stop);
    QSqlQuery& query = session.prepare(QStringLiteral("SELECT counter, local_id, %1 FROM tolvane_journal "
                                                      "ORDER BY time DESC, counter, local_id DESC LIMIT ?")
                                           .arg(entryColumnNames()));
    query.addBindValue(limit);
    session.run(query);
    std::vector<SharedEntry> entries;
    while (query.next()) entries.push_back({query.value(0).toString(), entryFrom(query, 1)});
    return entries;
}

SharedCopy copyWaitingEntries(Journal& local, const JournalSettings& settings, ServerStop& stop)
{
    SharedCopy copy;
    if (settings.shared.isEmpty()) return copy;
    copy.configured = true;
    try {
        copyToShared(local, sharedAddress(settings.shared), settings.counter, stop);
    } catch (const TolvaneError& e) {
        copy.problem = e.message();
    }
    copy.waiting = local.waitingCount();
    return copy;
}

QString waitingText(const SharedCopy& copy)
{
    if (!copy.configured || copy.waiting == 0) return {};
    return QStringLiteral("%1 entri riwayat belum terkirim ke server").arg(copy.waiting);
}
