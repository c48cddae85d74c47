#include "journal/journal.h"

#include "journal/entry_row.h"
#include "journal/journal_settings.h"
#include "journal/process_mark.h"
#include "journal/thread_connections.h"
#include "outside_name.h"
#include "tolvane_error.h"
#include "version.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A statement that failed; withJournal words it with the journal's name.
struct SqlFailure {
    QSqlError error;
};

int sqliteCode(const QSqlError& error) { return error.nativeErrorCode().toInt() & 0xff; }

JournalFailure failureOf(const QSqlError& error, const QString& journalPath)
{
    const QString path = fullName(journalPath);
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
            // Beside an entry's columns, what this journal alone keeps: the
            // number taken, the process sending, when the shared journal got it.
            QStringLiteral("CREATE TABLE entries(id INTEGER PRIMARY KEY AUTOINCREMENT, %1, sequence INTEGER, "
                           "pid INTEGER, process_start TEXT, copied_at TEXT)")
                .arg(sqliteEntryColumns()),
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
    if (!query.prepare(sql)) throw SqlFailure{query.lastError()};
    for (const QVariant& value : values) query.addBindValue(value);
    if (!query.exec()) throw SqlFailure{query.lastError()};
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

QString systemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// NAME as the journal may use it: absent, or of TYPE (S_IFDIR or S_IFREG),
// this user's own and not a symbolic link, set to MODE. One that its owner
// could not read or write (left so by a read-only spell) is repaired and
// NOTES say so. Throws JournalFailure for any other file.
void keepOwn(const QString& name, mode_t type, mode_t mode, QStringList& notes)
{
    // O_PATH opens a link itself, and no FIFO or device, without reading it.
    const int handle = ::open(bytesOfName(name).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0 && errno == ENOENT) return;
    struct stat info {};
    const bool own = handle >= 0 && ::fstat(handle, &info) == 0 && (info.st_mode & S_IFMT) == type &&
                     info.st_uid == ::geteuid();
    const mode_t had = info.st_mode & 07777;
    // chmod through the handle: the name might be swapped for a link meanwhile.
    const bool changed = own && had != mode &&
                         ::chmod(QStringLiteral("/proc/self/fd/%1").arg(handle).toLatin1().constData(), mode) == 0;
    const int error = errno;
    if (handle >= 0) ::close(handle);
    const QString shown = fullName(name);
    if (!own)
        throw JournalFailure{type == S_IFDIR ? QStringLiteral("\"%1\" bukan folder milik pengguna ini").arg(shown)
                                             : QStringLiteral("\"%1\" bukan file biasa milik pengguna ini").arg(shown)};
    // Whether its owner lacks what the journal needs; a mode merely wider
    // than MODE that cannot be changed (a FAT disk) does no harm.
    const bool lacking = (had & mode & S_IRWXU) != (mode & S_IRWXU);
    const auto octal = [](mode_t m) { return QString::number(m, 8).rightJustified(4, u'0'); };
    if (lacking && !changed)
        throw JournalFailure{QStringLiteral("izin \"%1\" (%2) tidak dapat diperbaiki: %3").arg(shown, octal(had), systemWords(error))};
    if (lacking)
        notes << QStringLiteral("Izin riwayat \"%1\" diperbaiki dari %2 menjadi %3").arg(shown, octal(had), octal(mode));
}

// The journal's folder 0700 and its files 0600, none of them another
// user's or a symbolic link: the journal holds every receipt of the shop.
void keepJournalFiles(const QString& path, QStringList& notes)
{
    const QString folder = QFileInfo(path).path();
    if (!makeFolders(folder, 0700))
        throw JournalFailure{QStringLiteral("folder \"%1\" tidak dapat dibuat: %2").arg(fullName(folder), systemWords(errno))};
    keepOwn(folder, S_IFDIR, 0700, notes);
    // Made here with its mode: SQLite would make it as the umask lets it.
    if (const int made = ::open(bytesOfName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        made >= 0)
        ::close(made);
    for (const char* suffix : {"", "-wal", "-shm"}) keepOwn(path + QLatin1String(suffix), S_IFREG, 0600, notes);
}

QSqlDatabase openConnection(const QString& path, QStringList& notes)
{
    if (QSqlDatabase db = threadConnection(path); db.isValid()) return db;

    keepJournalFiles(path, notes);
    QSqlDatabase db = addThreadConnection(path, QStringLiteral("QSQLITE"));
    db.setDatabaseName(openableName(path));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(Journal::LockWaitMs));
    try {
        if (!db.open()) throw SqlFailure{db.lastError()};
        // The first statement reads the file: a damaged one fails here.
        run(db, QStringLiteral("PRAGMA journal_mode = WAL"));
        // Committed entries survive a killed program and a power cut: a
        // receipt number, once given, is never given again.
        run(db, QStringLiteral("PRAGMA synchronous = FULL"));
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
    const auto renamed = [](const QString& from, const QString& to) {
        return ::rename(bytesOfName(from).constData(), bytesOfName(to).constData()) == 0;
    };
    if (!renamed(path, aside)) return {};
    for (const char* suffix : {"-wal", "-shm"}) renamed(path + QLatin1String(suffix), aside + QLatin1String(suffix));
    return aside;
}

// The receipt numbers a journal keeps: the last it gave, and how far the
// settings file was told of its numbers (those up to there are its own to
// give, a block written ahead).
struct JournalNumbers {
    qint64 last = 0;
    qint64 reserved = 0;
};

JournalNumbers numbersOf(QSqlDatabase& db)
{
    // A value past the greatest number leaves no number after it.
    const auto number = [&](const char* key) {
        return std::min(single(db, QStringLiteral("SELECT value FROM meta WHERE key = ?"), {QLatin1String(key)}).toLongLong(),
                        MaxReceiptNumber);
    };
    return {number("last_number"), number("reserved_number")};
}

// Whether the next number starts a new block: the journal's is used up, or
// the settings file holds a greater number (given while the journal could
// not be written, or by a journal since renamed aside as damaged).
bool startsBlock(const JournalNumbers& numbers, qint64 settingsLast)
{
    return numbers.last >= numbers.reserved || settingsLast > numbers.reserved;
}

// The next receipt number: above every number the journal and the settings
// file know of.
qint64 numberAfter(const JournalNumbers& numbers, qint64 settingsLast)
{
    return startsBlock(numbers, settingsLast) ? std::max(numbers.last, settingsLast) + 1 : numbers.last + 1;
}

[[noreturn]] void refuseNumber(const QString& why)
{
    throw TolvaneError(QStringLiteral("nomor struk tidak dapat dibuat: ") + why);
}

void requireWithinLimit(qint64 number)
{
    if (number > MaxReceiptNumber) refuseNumber(QStringLiteral("nomor sudah mencapai batas %1").arg(MaxReceiptNumber));
}

// The last number the settings file holds now, the file read anew.
qint64 settingsLastNumber()
{
    const JournalSettings settings = loadJournalSettings();
    if (!settings.numberProblem.isEmpty()) refuseNumber(settings.numberProblem);
    return settings.lastNumber;
}

// Takes the next receipt number in DB's write transaction. One that starts
// a new block takes LOCK, held until writeBlockAhead: another process may
// have taken numbers from the settings file meanwhile.
qint64 takeJournalNumber(QSqlDatabase& db, qint64 settingsLast, std::optional<NumberLock>& lock)
{
    const JournalNumbers numbers = numbersOf(db);
    qint64 taken = numberAfter(numbers, settingsLast);
    if (startsBlock(numbers, settingsLast)) {
        lock.emplace();
        taken = std::max(numbers.last, settingsLastNumber()) + 1;
    }
    requireWithinLimit(taken);
    run(db, QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES('last_number', ?)"), {taken});
    return taken;
}

// Writes the block that TAKEN starts ahead in the settings file, as the last
// step before the commit: a transaction that fails sooner writes nothing
// ahead. Should the file not take it, the journal alone records the number
// and NOTES say so.
void writeBlockAhead(QSqlDatabase& db, qint64 taken, QStringList& notes)
{
    qint64 reserved = std::min(taken + NumberBlock - 1, MaxReceiptNumber);
    if (const QString problem = raiseLastNumber(reserved); !problem.isEmpty()) {
        reserved = taken;
        notes << QStringLiteral("Nomor struk %1 hanya tercatat di riwayat: %2").arg(taken).arg(problem);
    }
    run(db, QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES('reserved_number', ?)"), {reserved});
}

// Text columns hold "" rather than NULL for a text never set.
QVariant text(const QString& value) { return value.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(value); }

QString sendingWord() { return QString::fromLatin1(SendingJournalWord); }

// The entry ATTEMPT starts, with OUTCOME, now.
JournalEntry entryOf(const JournalAttempt& attempt, const QString& outcome)
{
    JournalEntry entry;
    entry.time = QDateTime::currentDateTimeUtc();
    entry.number = attempt.number;
    entry.kind = attempt.kind;
    entry.printer = attempt.printer;
    entry.printerKind = attempt.printerKind;
    entry.document = attempt.document;
    entry.statusBefore = attempt.statusBefore;
    entry.outcome = outcome;
    entry.reprintOf = attempt.reprintOf;
    entry.version = QString::fromLatin1(TolvaneVersion);
    return entry;
}

// Inserts ENTRY with this journal's own columns SEQUENCE, PID and
// PROCESS_START (LOCAL, in that order); returns its id.
qint64 insertEntry(QSqlDatabase& db, const JournalEntry& entry, const QVariantList& local)
{
    QSqlQuery insert = run(db,
                           QStringLiteral("INSERT INTO entries(%1, sequence, pid, process_start) VALUES(%2)")
                               .arg(entryColumnNames(), placeholders(int(entryColumns().size() + local.size()))),
                           entryValues(entry) + local);
    return insert.lastInsertId().toLongLong();
}


}  // namespace

QString receiptNumberText(const QString& prefix, qint64 number) { return prefix + QString::number(number); }

Journal::Journal() : Journal(defaultPath()) {}

Journal::Journal(const QString& path) : path_(path) {}

QString Journal::defaultPath()
{
    return userFolder("XDG_DATA_HOME", "/.local/share") + QStringLiteral("/tolvane/journal.sqlite");
}

// Runs WORK on this thread's connection. A damaged file is renamed aside and
// WORK runs once more on a new journal; any other failure becomes a note and
// FALLBACK's value, with its reason in *REASON when asked.
template <typename Work, typename Result>
static Result withJournal(const QString& path, QStringList& notes, Work work, Result fallback, QString* reason = nullptr)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        JournalFailure failure;
        try {
            QSqlDatabase db = openConnection(path, notes);
            return work(db);
        } catch (const SqlFailure& e) {
            failure = failureOf(e.error, path);
        } catch (const JournalFailure& e) {
            failure = e;
        }
        // Opened anew next time: a connection opened during a read-only
        // spell would stay read-only after it.
        forgetThreadConnection(path);
        if (failure.damaged && attempt == 0) {
            const QString aside = renameDamaged(path);
            if (!aside.isEmpty()) {
                notes << QStringLiteral("File riwayat rusak dan disimpan sebagai \"%1\"; riwayat baru dimulai").arg(fullName(aside));
                continue;
            }
        }
        notes << QStringLiteral("Riwayat tidak tersimpan: %1").arg(failure.reason);
        if (reason) *reason = failure.reason;
        return fallback;
    }
    return fallback;
}

// The last number the journal at PATH gave, read through a connection of
// KEY's that is not kept (opened while the journal cannot be written, it
// might stay read-only); nullopt when it cannot be read.
template <typename Open>
static std::optional<qint64> peekLastNumber(const QString& key, Open open)
{
    std::optional<qint64> last;
    try {
        QSqlDatabase db = open();
        last = numbersOf(db).last;
    } catch (const SqlFailure&) {
    } catch (const JournalFailure&) {
    }
    forgetThreadConnection(key);
    return last;
}

// The last number the journal at PATH gave, when it can be read at all; 0
// when it cannot. A journal that cannot be opened as usual (a read-only or
// full disk leaves no room for its -shm) is read as it lies on disk.
static qint64 readableLastNumber(const QString& path)
{
    QStringList told;  // the journal's trouble is told already
    if (const auto last = peekLastNumber(path, [&] { return openConnection(path, told); })) return *last;
    const QString key = path + QStringLiteral("?immutable");
    return peekLastNumber(key, [&] {
        keepOwn(path, S_IFREG, 0600, told);
        QSqlDatabase db = addThreadConnection(key, QStringLiteral("QSQLITE"));
        db.setDatabaseName(QStringLiteral("file:%1?immutable=1").arg(QString::fromLatin1(bytesOfName(path).toPercentEncoding("/"))));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (!db.open()) throw SqlFailure{db.lastError()};
        return db;
    }).value_or(0);
}

// A receipt number while the journal at PATH cannot be written (for
// JOURNALPROBLEM): the settings file records it before the receipt is sent,
// above the journal's numbers when the journal can still be read. Throws
// TolvaneError when the file cannot be written either: the receipt is not
// printed then.
static qint64 takeSettingsNumber(const QString& path, const QString& journalProblem)
{
    const qint64 journalLast = readableLastNumber(path);
    const NumberLock lock;
    const qint64 taken = std::max(settingsLastNumber(), journalLast) + 1;
    requireWithinLimit(taken);
    if (const QString problem = raiseLastNumber(taken); !problem.isEmpty())
        throw TolvaneError(QStringLiteral("nomor struk tidak dapat dicatat: riwayat tidak dapat ditulis (%1) dan %2")
                               .arg(journalProblem, problem));
    return taken;
}

StartedEntry Journal::start(const JournalAttempt& attempt, const ComposeReceipt& compose)
{
    const JournalSettings settings = loadJournalSettings();
    if (attempt.takesNumber && !settings.numberProblem.isEmpty()) refuseNumber(settings.numberProblem);
    StartedEntry started;
    qint64 taken = 0;
    QString journalProblem;
    const bool recorded = withJournal(path_, notes_, [&](QSqlDatabase& db) {
        WriteTransaction transaction(db);
        std::optional<NumberLock> blockLock;
        started = {};
        taken = 0;
        if (attempt.takesNumber) {
            taken = takeJournalNumber(db, settings.lastNumber, blockLock);
            started.number = receiptNumberText(settings.prefix, taken);
        } else {
            started.number = attempt.number;
        }
        started.receipt = compose(started.number);
        JournalEntry entry = entryOf(attempt, sendingWord());
        entry.number = started.number;
        entry.byteCount = started.receipt.bytes.size();
        entry.text = started.receipt.text;
        const qint64 id = insertEntry(db, entry, {taken > 0 ? QVariant(taken) : QVariant(QMetaType::fromType<qint64>()),
                                                  thisProcessId(), processStartMark(thisProcessId())});
        run(db, QStringLiteral("INSERT INTO receipt_bytes(entry, bytes, drawer_kick) VALUES(?, ?, ?)"),
            // A null array binds as NULL: a drawer kick alone keeps empty receipt bytes.
            {id, started.receipt.bytes.isNull() ? QByteArray("") : started.receipt.bytes, attempt.drawerKick.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>())
                                                                     : QVariant(attempt.drawerKick)});
        if (blockLock) writeBlockAhead(db, taken, notes_);
        transaction.commit();
        started.id = id;
        return true;
    }, false, &journalProblem);
    if (!recorded) {
        // The receipt prints all the same; one that takes a number only once
        // the settings file has recorded it.
        started = {};
        started.number = attempt.takesNumber ? receiptNumberText(settings.prefix, takeSettingsNumber(path_, journalProblem))
                                             : attempt.number;
        started.receipt = compose(started.number);
    }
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
        JournalEntry entry = entryOf(attempt, journalWordOf(OutcomeKind::NotPrinted));
        entry.message = message;
        insertEntry(db, entry, {QVariant(QMetaType::fromType<qint64>()), QVariant(QMetaType::fromType<qint64>()),
                                QVariant(QMetaType::fromType<QString>())});
        return true;
    }, false);
}

QString Journal::nextNumber()
{
    const JournalSettings settings = loadJournalSettings();
    if (!settings.numberProblem.isEmpty()) refuseNumber(settings.numberProblem);
    const qint64 next = withJournal(path_, notes_, [&](QSqlDatabase& db) { return numberAfter(numbersOf(db), settings.lastNumber); },
                                    settings.lastNumber + 1);
    requireWithinLimit(next);
    return receiptNumberText(settings.prefix, next);
}

std::vector<JournalEntry> Journal::list(int limit, const QString& search)
{
    return withJournal(path_, notes_, [&](QSqlDatabase& db) {
        std::vector<JournalEntry> entries;
        QSqlQuery query = search.isEmpty()
            ? run(db, QStringLiteral("SELECT id, %1 FROM entries ORDER BY id DESC LIMIT ?").arg(entryColumnNames()), {limit})
            : run(db,
                  QStringLiteral("SELECT id, %1 FROM entries WHERE number = ? OR text LIKE ? ESCAPE '\\' "
                                 "ORDER BY id DESC LIMIT ?")
                      .arg(entryColumnNames()),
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
        QSqlQuery query = run(db, QStringLiteral("SELECT id, %1 FROM entries WHERE id = ?").arg(entryColumnNames()), {id});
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

void Journal::prune(int keepDays, bool keepUncopied)
{
    const QString before = QDateTime::currentDateTimeUtc().addDays(-keepDays).toString(Qt::ISODateWithMs);
    const QString old = keepUncopied ? QStringLiteral("time < ? AND copied_at IS NOT NULL") : QStringLiteral("time < ?");
    withJournal(path_, notes_, [&](QSqlDatabase& db) {
        WriteTransaction transaction(db);
        run(db, QStringLiteral("DELETE FROM receipt_bytes WHERE entry IN (SELECT id FROM entries WHERE %1)").arg(old), {before});
        run(db, QStringLiteral("DELETE FROM entries WHERE %1").arg(old), {before});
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
                              QStringLiteral("SELECT id, %1, bytes, drawer_kick FROM entries "
                                             "LEFT JOIN receipt_bytes ON receipt_bytes.entry = entries.id "
                                             "WHERE copied_at IS NULL AND outcome <> ? AND id > ? ORDER BY id LIMIT ?")
                                  .arg(entryColumnNames()),
                              {sendingWord(), after, limit});
        const int bytes = 1 + int(entryColumns().size());
        while (query.next())
            copies.push_back({entryFrom(query), query.value(bytes).toByteArray(), query.value(bytes + 1).toByteArray()});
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
