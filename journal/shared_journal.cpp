#include "journal/shared_journal.h"

#include "journal/entry_row.h"
#include "journal/journal_settings.h"
#include "journal/thread_connections.h"
#include "tolvane_error.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

namespace {

// How many entries go to the server in one transaction.
constexpr int CopyBatch = 100;

const QStringList SharedSchema = {
    QStringLiteral("CREATE TABLE IF NOT EXISTS tolvane_journal("
                   "counter TEXT NOT NULL, journal_uuid TEXT NOT NULL, local_id BIGINT NOT NULL, "
                   "time TIMESTAMPTZ NOT NULL, number TEXT NOT NULL, kind TEXT NOT NULL, printer TEXT NOT NULL, "
                   "printer_kind TEXT NOT NULL, document TEXT NOT NULL, byte_count BIGINT NOT NULL, "
                   "status_before TEXT NOT NULL, outcome TEXT NOT NULL, message TEXT NOT NULL, "
                   "job_id INTEGER NOT NULL, reprint_of BIGINT, version TEXT NOT NULL, text TEXT NOT NULL, "
                   "bytes BYTEA NOT NULL, drawer_kick BYTEA, copied_at TIMESTAMPTZ NOT NULL DEFAULT now(), "
                   "PRIMARY KEY(counter, journal_uuid, local_id))"),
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

QString connectionKey(const SharedAddress& address) { return QStringLiteral("shared ") + address.shown; }

void run(QSqlQuery& query, const SharedAddress& address)
{
    if (!query.exec()) throw TolvaneError(reasonOf(query.lastError(), address));
}

void runStatement(QSqlDatabase& db, const QString& sql, const SharedAddress& address)
{
    QSqlQuery query(db);
    if (!query.exec(sql)) throw TolvaneError(reasonOf(query.lastError(), address));
}

void makeSharedTable(QSqlDatabase& db, const SharedAddress& address)
{
    for (const QString& sql : SharedSchema) {
        // Two counters making the table at once: one of them loses the race
        // and finds it made when it tries again.
        try {
            runStatement(db, sql, address);
        } catch (const TolvaneError&) {
            runStatement(db, sql, address);
        }
    }
}

QSqlDatabase openShared(const SharedAddress& address)
{
    const QString key = connectionKey(address);
    if (QSqlDatabase db = threadConnection(key); db.isValid() && db.isOpen()) return db;
    QSqlDatabase db = addThreadConnection(key, QStringLiteral("QPSQL"));
    if (!db.isValid())
        throw TolvaneError(QStringLiteral("driver PostgreSQL untuk Qt tidak terpasang (paket libqt6sql6-psql)"));
    db.setHostName(address.host);
    db.setPort(address.port);
    db.setDatabaseName(address.database);
    db.setUserName(address.user);
    db.setConnectOptions(address.options);
    if (!db.open()) throw TolvaneError(reasonOf(db.lastError(), address));
    makeSharedTable(db, address);
    return db;
}

// Runs WORK on this thread's connection to ADDRESS. A failed connection is
// dropped, so that the next call connects anew.
template <typename Work>
auto withShared(const SharedAddress& address, Work work)
{
    try {
        QSqlDatabase db = openShared(address);
        return work(db);
    } catch (...) {
        forgetThreadConnection(connectionKey(address));
        throw;
    }
}

QVariant text(const QString& value) { return value.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(value); }

QVariant optional(const QByteArray& bytes)
{
    return bytes.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(bytes);
}

void copyBatch(QSqlDatabase& db, const std::vector<JournalCopy>& copies, const QString& counter, const QString& uuid,
               const SharedAddress& address)
{
    if (!db.transaction()) throw TolvaneError(reasonOf(db.lastError(), address));
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO tolvane_journal(counter, journal_uuid, local_id, time, number, kind, printer, printer_kind, "
        "document, byte_count, status_before, outcome, message, job_id, reprint_of, version, text, bytes, drawer_kick) "
        "VALUES(?, ?, ?, CAST(? AS TIMESTAMPTZ), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (counter, journal_uuid, local_id) DO UPDATE SET outcome = EXCLUDED.outcome, "
        "message = EXCLUDED.message, job_id = EXCLUDED.job_id, copied_at = now()"));
    for (const JournalCopy& copy : copies) {
        const JournalEntry& e = copy.entry;
        for (const QVariant& value :
             {QVariant(counter), QVariant(uuid), QVariant(e.id), QVariant(e.time.toUTC().toString(Qt::ISODateWithMs)),
              text(e.number), text(QString::fromUtf8(sendKindRow(e.kind).journalName)), text(e.printer), text(e.printerKind), text(e.document), QVariant(e.byteCount),
              text(e.statusBefore), text(e.outcome), text(e.message), QVariant(e.jobId),
              e.reprintOf ? QVariant(*e.reprintOf) : QVariant(QMetaType::fromType<qint64>()), text(e.version),
              text(e.text), QVariant(copy.bytes.isNull() ? QByteArray("") : copy.bytes), optional(copy.drawerKick)})
            insert.addBindValue(value);
        run(insert, address);
    }
    if (!db.commit()) throw TolvaneError(reasonOf(db.lastError(), address));
}

}  // namespace

SharedAddress sharedAddress(const QString& text)
{
    QUrl url(text.trimmed(), QUrl::StrictMode);
    QUrlQuery query(url);
    const bool withPassword = !url.password().isEmpty() || url.userInfo().contains(u':') || query.hasQueryItem(QStringLiteral("password"));
    if (withPassword) {
        if (url.userInfo().contains(u':')) url.setPassword(QStringLiteral("***"));
        if (query.hasQueryItem(QStringLiteral("password"))) {
            query.removeAllQueryItems(QStringLiteral("password"));
            query.addQueryItem(QStringLiteral("password"), QStringLiteral("***"));
            url.setQuery(query);
        }
        throw TolvaneError(QStringLiteral("Alamat riwayat bersama \"%1\" memuat kata sandi; hapus kata sandi dari "
                                          "journalShared dan simpan di ~/.pgpass")
                               .arg(url.toString()));
    }
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres")) ||
        url.path().count(u'/') > 1 || url.hasFragment())
        throw TolvaneError(QStringLiteral("Alamat riwayat bersama \"%1\" tidak dikenal; tulis "
                                          "postgresql://PENGGUNA@SERVER:PORT/BASISDATA")
                               .arg(visibleText(text)));
    SharedAddress address;
    address.shown = url.toString();
    address.host = url.host();
    address.port = url.port(address.port);
    address.database = url.path().mid(1);
    address.user = url.userName();
    QStringList options{QStringLiteral("connect_timeout=%1").arg(SharedConnectTimeoutSeconds)};
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        options << key + u'=' + quotedValue(value);
    address.options = options.join(u';');
    return address;
}

int copyToShared(Journal& local, const SharedAddress& address, const QString& counter)
{
    const QString uuid = local.uuid();
    if (uuid.isEmpty()) return 0;  // the local journal cannot be read: nothing to copy
    return withShared(address, [&](QSqlDatabase& db) {
        int copied = 0;
        qint64 after = 0;
        for (;;) {
            const std::vector<JournalCopy> copies = local.waitingForCopy(CopyBatch, after);
            if (copies.empty()) return copied;
            copyBatch(db, copies, counter, uuid, address);
            std::vector<qint64> ids;
            for (const JournalCopy& copy : copies) ids.push_back(copy.entry.id);
            // Should marking fail, they are sent again later and stay one row each.
            local.markCopied(ids);
            copied += int(copies.size());
            after = ids.back();
        }
    });
}

std::vector<SharedEntry> sharedEntries(const SharedAddress& address, int limit)
{
    return withShared(address, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT counter, local_id, %1 FROM tolvane_journal "
                                     "ORDER BY time DESC, counter, local_id DESC LIMIT ?")
                          .arg(EntryColumnsAfterId));
        query.addBindValue(limit);
        run(query, address);
        std::vector<SharedEntry> entries;
        while (query.next()) entries.push_back({query.value(0).toString(), entryFrom(query, 1)});
        return entries;
    });
}

SharedCopy copyWaitingEntries(Journal& local, const JournalSettings& settings)
{
    SharedCopy copy;
    if (settings.shared.isEmpty()) return copy;
    copy.configured = true;
    try {
        copyToShared(local, sharedAddress(settings.shared), settings.counter);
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
