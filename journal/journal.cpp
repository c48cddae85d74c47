#include "journal/journal.h"

#include "journal/entry_row.h"
#include "journal/journal_settings.h"
#include "journal/process_mark.h"
#include "journal/thread_connections.h"
#include "version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>
#include <QVariant>
#include <algorithm>

namespace {

// SQLite's primary result codes that the journal answers differently.
constexpr int SqliteBusy = 5;
constexpr int SqliteLocked = 6;
constexpr int SqliteReadOnly = 8;
constexpr int SqliteIoError = 10;
constexpr int SqliteCorrupt = 11;
constexpr int SqliteFull = 13;
constexpr int SqliteCantOpen = 14;
constexpr int SqliteNotADatabase = 26;

// A journal call that failed: the reason in words, and whether the file is
// damaged (then it is renamed aside).
struct JournalFailure {
    QString reason;
    bool damaged = false;
};

int sqliteCode(const QSqlError& error) { return error.nativeErrorCode().toInt() & 0xff; }

JournalFailure failureOf(const QSqlError& error, const QString& path)
{
    switch (sqliteCode(error)) {
    case SqliteCorrupt:
    case SqliteNotADatabase: return {QStringLiteral("file \"%1\" rusak").arg(path), true};
    case SqliteBusy:
    case SqliteLocked:
        return {QStringLiteral("riwayat dikunci program lain lebih dari %1 detik").arg(Journal::LockWaitMs / 1000)};
    case SqliteFull: return {QStringLiteral("disk penuh")};
    case SqliteReadOnly:
    case SqliteCantOpen:
        return {QStringLiteral("file \"%1\" tidak dapat dibuka untuk ditulis").arg(path)};
    case SqliteIoError: return {QStringLiteral("kesalahan baca/tulis disk pada \"%1\"").arg(path)};
    }
    return {error.text()};
}

// The schema, one step per version: user_version N means steps 1..N ran.
// Receipt bytes live in a table of their own, so that listing never reads them.
const std::vector<QStringList>& migrations()
{
    static const std::vector<QStringList> steps = {
        {
            QStringLiteral("CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE entries("
                           "id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL, "
                           "sequence INTEGER, number TEXT NOT NULL DEFAULT '', kind TEXT NOT NULL, "
                           "printer TEXT NOT NULL, printer_kind TEXT NOT NULL DEFAULT '', "
                           "document TEXT NOT NULL DEFAULT '', byte_count INTEGER NOT NULL DEFAULT 0, "
                           "status_before TEXT NOT NULL DEFAULT '', outcome TEXT NOT NULL, "
                           "message TEXT NOT NULL DEFAULT '', job_id INTEGER NOT NULL DEFAULT 0, "
                           "reprint_of INTEGER, version TEXT NOT NULL, pid INTEGER, process_start TEXT, "
                           "copied_at TEXT, text TEXT NOT NULL DEFAULT '')"),
            QStringLiteral("CREATE TABLE receipt_bytes(entry INTEGER PRIMARY KEY, bytes BLOB NOT NULL, drawer_kick BLOB)"),
            QStringLiteral("CREATE INDEX entries_number ON entries(number)"),
            QStringLiteral("CREATE INDEX entries_time ON entries(time)"),
            // An index's condition takes no bound value.
            QStringLiteral("CREATE INDEX entries_sending ON entries(outcome) WHERE outcome = '%1'")
                .arg(QLatin1String(SendingJournalWord)),
        },
        {
            // The entries the shared journal has not got yet, found without a scan.
            QStringLiteral("CREATE INDEX entries_waiting ON entries(id) WHERE copied_at IS NULL"),
        },
    };
    return steps;
}

QString nowText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// A statement that must succeed.
QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(db);
    if (!query.prepare(sql)) throw failureOf(query.lastError(), db.databaseName());
    for (const QVariant& value : values) query.addBindValue(value);
    if (!query.exec()) throw failureOf(query.lastError(), db.databaseName());
    return query;
}

QVariant single(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query = run(db, sql, values);
    return query.next() ? query.value(0) : QVariant();
}

// BEGIN IMMEDIATE takes the write lock at once, so that the busy timeout
// applies to it rather than failing halfway through the transaction.
class WriteTransaction {
public:
    explicit WriteTransaction(QSqlDatabase& db) : db_(db) { run(db_, QStringLiteral("BEGIN IMMEDIATE")); }
    ~WriteTransaction()
    {
        if (!done_) QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit()
    {
        run(db_, QStringLiteral("COMMIT"));
        done_ = true;
    }

private:
    QSqlDatabase& db_;
    bool done_ = false;
};

void migrate(QSqlDatabase& db)
{
    const int latest = int(migrations().size());
    if (single(db, QStringLiteral("PRAGMA user_version")).toInt() >= latest) return;
    WriteTransaction transaction(db);
    // Another process may have migrated while this one waited for the lock.
    const int version = single(db, QStringLiteral("PRAGMA user_version")).toInt();
    for (int step = version; step < latest; ++step)
        for (const QString& sql : migrations()[step]) run(db, sql);
    if (version == 0)
        run(db, QStringLiteral("INSERT INTO meta(key, value) VALUES('uuid', ?)"),
            {QUuid::createUuid().toString(QUuid::WithoutBraces)});
    run(db, QStringLiteral("PRAGMA user_version = %1").arg(latest));
    transaction.commit();
}

QSqlDatabase openConnection(const QString& path)
{
    if (QSqlDatabase db = threadConnection(path); db.isValid()) return db;

    if (!QDir().mkpath(QFileInfo(path).path()))
        throw JournalFailure{QStringLiteral("folder \"%1\" tidak dapat dibuat").arg(QFileInfo(path).path())};
    QSqlDatabase db = addThreadConnection(path, QStringLiteral("QSQLITE"));
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(Journal::LockWaitMs));
    try {
        if (!db.open()) throw failureOf(db.lastError(), path);
        // The first statement reads the file: a damaged one fails here.
        run(db, QStringLiteral("PRAGMA journal_mode = WAL"));
        // Committed entries survive a killed program; only a power cut may lose the last ones.
        run(db, QStringLiteral("PRAGMA synchronous = NORMAL"));
        migrate(db);
    } catch (...) {
        db = QSqlDatabase();
        forgetThreadConnection(path);
        throw;
    }
    return db;
}

// "journal.sqlite.rusak-20240131-235959", with its WAL files beside it.
QString renameDamaged(const QString& path)
{
    const QString aside =
        path + QStringLiteral(".rusak-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(path, aside)) return {};
    for (const char* suffix : {"-wal", "-shm"})
        if (QFile::exists(path + QLatin1String(suffix))) QFile::rename(path + QLatin1String(suffix), aside + QLatin1String(suffix));
    return aside;
}

// The last receipt number this journal gave; a journal that gave none yet
// goes on from the number the settings keep (a journal started anew after
// damage does not start at 1 again).
qint64 lastNumber(QSqlDatabase& db, const JournalSettings& settings)
{
    const QVariant last = single(db, QStringLiteral("SELECT value FROM meta WHERE key = 'last_number'"));
    return last.isValid() ? last.toLongLong() : settings.lastNumber;
}

// Text columns hold "" rather than NULL for a text never set.
QVariant text(const QString& value) { return value.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(value); }

QString sendingWord() { return QString::fromLatin1(SendingJournalWord); }
QVariant kindName(SendKind kind) { return QString::fromUtf8(sendKindRow(kind).journalName); }

QVariant optionalId(std::optional<qint64> id) { return id ? QVariant(*id) : QVariant(QMetaType::fromType<qint64>()); }

}  // namespace

QString receiptNumberText(const QString& prefix, qint64 number) { return prefix + QString::number(number); }

Journal::Journal() : Journal(defaultPath()) {}

Journal::Journal(const QString& path) : path_(path) {}

QString Journal::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tolvane/journal.sqlite");
}

// Runs WORK on this thread's connection. A damaged file is renamed aside and
// WORK runs once more on a new journal; any other failure becomes a note and
// FALLBACK's value.
template <typename Work, typename Result>
static Result withJournal(const QString& path, QStringList& notes, Work work, Result fallback)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            QSqlDatabase db = openConnection(path);
            return work(db);
        } catch (const JournalFailure& failure) {
            if (failure.damaged && attempt == 0) {
                forgetThreadConnection(path);
                const QString aside = renameDamaged(path);
                if (!aside.isEmpty()) {
                    notes << QStringLiteral("File riwayat rusak dan disimpan sebagai \"%1\"; riwayat baru dimulai").arg(aside);
                    continue;
                }
            }
            notes << QStringLiteral("Riwayat tidak tersimpan: %1").arg(failure.reason);
            return fallback;
        }
    }
    return fallback;
}

StartedEntry Journal::start(const JournalAttempt& attempt, const ComposeReceipt& compose)
{
    const JournalSettings settings = loadJournalSettings();
    StartedEntry started;
    qint64 taken = 0;
    const bool recorded = withJournal(path_, notes_, [&](QSqlDatabase& db) {
        WriteTransaction transaction(db);
        started = {};
        taken = 0;
        if (attempt.takesNumber) {
            taken = lastNumber(db, settings) + 1;
            run(db, QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES('last_number', ?)"), {taken});
            started.number = receiptNumberText(settings.prefix, taken);
        } else {
            started.number = attempt.number;
        }
        started.receipt = compose(started.number);
        QSqlQuery insert = run(
            db,
            QStringLiteral("INSERT INTO entries(time, sequence, number, kind, printer, printer_kind, document, "
                           "byte_count, status_before, outcome, reprint_of, version, pid, process_start, text) "
                           "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {nowText(), taken > 0 ? QVariant(taken) : QVariant(QMetaType::fromType<qint64>()), text(started.number),
             kindName(attempt.kind), text(attempt.printer), text(attempt.printerKind), text(attempt.document),
             qint64(started.receipt.bytes.size()), text(attempt.statusBefore), sendingWord(),
             optionalId(attempt.reprintOf), QString::fromLatin1(TolvaneVersion), thisProcessId(),
             processStartMark(thisProcessId()), text(started.receipt.text)});
        const qint64 id = insert.lastInsertId().toLongLong();
        run(db, QStringLiteral("INSERT INTO receipt_bytes(entry, bytes, drawer_kick) VALUES(?, ?, ?)"),
            // A null array binds as NULL: a drawer kick alone keeps empty receipt bytes.
            {id, started.receipt.bytes.isNull() ? QByteArray("") : started.receipt.bytes, attempt.drawerKick.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>())
                                                                     : QVariant(attempt.drawerKick)});
        transaction.commit();
        started.id = id;
        return true;
    }, false);
    if (!recorded) {
        // The receipt prints all the same, numbered after the last number kept.
        taken = attempt.takesNumber ? settings.lastNumber + 1 : 0;
        started = {};
        started.number = attempt.takesNumber ? receiptNumberText(settings.prefix, taken) : attempt.number;
        started.receipt = compose(started.number);
    }
    // Written ahead a block at a time: the settings file is synced to disk on
    // every write, which would cost a print far more than the journal's commit.
    if (taken > settings.lastNumber) rememberLastNumber(recorded ? taken + NumberBlock - 1 : taken);
    return started;
}

void Journal::finish(std::optional<qint64> id, const PrintOutcome& outcome)
{
    if (!id) return;
    withJournal(path_, notes_, [&](QSqlDatabase& db) {
        run(db, QStringLiteral("UPDATE entries SET outcome = ?, message = ?, job_id = ? WHERE id = ?"),
            {outcome.journalWord(), text(outcome.words()), outcome.sent.jobId, *id});
        return true;
    }, false);
}

void Journal::settle(const PrintOutcome& ended)
{
    if (!ended.entry) return;
    withJournal(path_, notes_, [&](QSqlDatabase& db) {
        run(db, QStringLiteral("UPDATE entries SET outcome = ?, message = ? WHERE id = ? AND outcome = ?"),
            {ended.journalWord(), text(ended.words()), *ended.entry, journalWordOf(OutcomeKind::SentUnconfirmed)});
        return true;
    }, false);
}

void Journal::refused(const JournalAttempt& attempt, const QString& message)
{
    withJournal(path_, notes_, [&](QSqlDatabase& db) {
        run(db,
            QStringLiteral("INSERT INTO entries(time, kind, printer, printer_kind, document, status_before, outcome, "
                           "message, reprint_of, version) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {nowText(), kindName(attempt.kind), text(attempt.printer), text(attempt.printerKind), text(attempt.document),
             text(attempt.statusBefore), journalWordOf(OutcomeKind::NotPrinted), text(message), optionalId(attempt.reprintOf), QString::fromLatin1(TolvaneVersion)});
        return true;
    }, false);
}

QString Journal::nextNumber()
{
    const JournalSettings settings = loadJournalSettings();
    const qint64 last = withJournal(path_, notes_, [&](QSqlDatabase& db) { return lastNumber(db, settings); },
                                    settings.lastNumber);
    return receiptNumberText(settings.prefix, last + 1);
}

std::vector<JournalEntry> Journal::list(int limit, const QString& search)
{
    return withJournal(path_, notes_, [&](QSqlDatabase& db) {
        std::vector<JournalEntry> entries;
        QSqlQuery query = search.isEmpty()
            ? run(db, QStringLiteral("SELECT %1 FROM entries ORDER BY id DESC LIMIT ?").arg(EntryColumns), {limit})
            : run(db,
                  QStringLiteral("SELECT %1 FROM entries WHERE number = ? OR text LIKE ? ESCAPE '\\' "
                                 "ORDER BY id DESC LIMIT ?")
                      .arg(EntryColumns),
                  {search,
                   QStringLiteral("%") + QString(search).replace(u'\\', QLatin1String("\\\\")).replace(u'%', QLatin1String("\\%")).replace(u'_', QLatin1String("\\_")) + QStringLiteral("%"),
                   limit});
        while (query.next()) entries.push_back(entryFrom(query));
        return entries;
    }, std::vector<JournalEntry>());
}

std::optional<JournalEntry> Journal::entry(qint64 id)
{
    return withJournal(path_, notes_, [&](QSqlDatabase& db) -> std::optional<JournalEntry> {
        QSqlQuery query = run(db, QStringLiteral("SELECT %1, text FROM entries WHERE id = ?").arg(EntryColumns), {id});
        if (!query.next()) return std::nullopt;
        return entryFrom(query);
    }, std::optional<JournalEntry>());
}

std::optional<QByteArray> Journal::bytes(qint64 id)
{
    return withJournal(path_, notes_, [&](QSqlDatabase& db) -> std::optional<QByteArray> {
        QSqlQuery query = run(db, QStringLiteral("SELECT bytes FROM receipt_bytes WHERE entry = ?"), {id});
        if (!query.next()) return std::nullopt;
        return query.value(0).toByteArray();
    }, std::optional<QByteArray>());
}

int Journal::settleAbandoned()
{
    return withJournal(path_, notes_, [&](QSqlDatabase& db) {
        QSqlQuery sending = run(db, QStringLiteral("SELECT id, pid, process_start FROM entries WHERE outcome = ?"), {sendingWord()});
        std::vector<qint64> abandoned;
        while (sending.next())
            if (processStartMark(sending.value(1).toLongLong()) != sending.value(2).toString())
                abandoned.push_back(sending.value(0).toLongLong());
        for (const qint64 id : abandoned)
            run(db,
                QStringLiteral("UPDATE entries SET outcome = ?, message = ? WHERE id = ? AND outcome = ?"),
                {journalWordOf(OutcomeKind::Uncertain), QStringLiteral("program berhenti saat mengirim"), id, sendingWord()});
        return int(abandoned.size());
    }, 0);
}

void Journal::prune(int keepDays)
{
    const QString before = QDateTime::currentDateTimeUtc().addDays(-keepDays).toString(Qt::ISODateWithMs);
    withJournal(path_, notes_, [&](QSqlDatabase& db) {
        WriteTransaction transaction(db);
        run(db, QStringLiteral("DELETE FROM receipt_bytes WHERE entry IN (SELECT id FROM entries WHERE time < ?)"), {before});
        run(db, QStringLiteral("DELETE FROM entries WHERE time < ?"), {before});
        transaction.commit();
        return true;
    }, false);
}

QString Journal::uuid()
{
    return withJournal(path_, notes_, [&](QSqlDatabase& db) {
        return single(db, QStringLiteral("SELECT value FROM meta WHERE key = 'uuid'")).toString();
    }, QString());
}

std::vector<JournalCopy> Journal::waitingForCopy(int limit, qint64 after)
{
    return withJournal(path_, notes_, [&](QSqlDatabase& db) {
        std::vector<JournalCopy> copies;
        QSqlQuery query = run(db,
                              QStringLiteral("SELECT %1, text, bytes, drawer_kick FROM entries "
                                             "LEFT JOIN receipt_bytes ON receipt_bytes.entry = entries.id "
                                             "WHERE copied_at IS NULL AND outcome <> ? AND id > ? ORDER BY id LIMIT ?")
                                  .arg(EntryColumns),
                              {sendingWord(), after, limit});
        while (query.next())
            copies.push_back({entryFrom(query), query.value(15).toByteArray(), query.value(16).toByteArray()});
        return copies;
    }, std::vector<JournalCopy>());
}

void Journal::markCopied(const std::vector<qint64>& ids)
{
    withJournal(path_, notes_, [&](QSqlDatabase& db) {
        WriteTransaction transaction(db);
        const QString now = nowText();
        for (const qint64 id : ids) run(db, QStringLiteral("UPDATE entries SET copied_at = ? WHERE id = ?"), {now, id});
        transaction.commit();
        return true;
    }, false);
}

int Journal::waitingCount()
{
    return withJournal(path_, notes_, [&](QSqlDatabase& db) {
        return single(db, QStringLiteral("SELECT count(*) FROM entries WHERE copied_at IS NULL")).toInt();
    }, 0);
}

QStringList Journal::takeNotes() { return std::exchange(notes_, {}); }
