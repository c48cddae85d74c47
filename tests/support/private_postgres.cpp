/*
 * Builds a throwaway PostgreSQL cluster inside the object's temporary folder and runs every server
 * tool through runAsPostgres, which switches to the postgres account with runuser and throws with
 * psql's or pg_ctl's stderr when the tool fails. The constructor goes in a fixed order: hand the
 * folder to the account, initdb, choose the port, start, then create the test role and database.
 * start and stop keep running_ in step with pg_ctl, and the destructor reads it to decide whether
 * a stop is still needed.
 */
#include "private_postgres.h"

#include "private_cups.h"

#include <QFile>
#include <QProcess>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// The installed server's programs: not on PATH, never reached through links made by hand.
const QString ServerBin = QStringLiteral("/usr/lib/postgresql/15/bin/");
const char* const Account = "postgres";

[[noreturn]] void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

}  // namespace

PrivatePostgres::PrivatePostgres()
{
    // Checked before anything else, since every later path (data folder, socket, log) lives under
    // dir_.
    if (!dir_.isValid()) fail(QStringLiteral("PostgreSQL: no temporary folder"));
    // The account's uid and gid are needed for the chown, and runuser needs the account later.
    const passwd* account = ::getpwnam(Account);
    if (!account) fail(QStringLiteral("PostgreSQL: no account \"postgres\" (is postgresql-15 installed?)"));
    // The folder is the server's: initdb refuses a data folder it does not own.
    if (::chown(QFile::encodeName(dir_.path()).constData(), account->pw_uid, account->pw_gid) != 0)
        fail(QStringLiteral("PostgreSQL: cannot give %1 to the postgres account (the tests run as root)").arg(dir_.path()));

    // Local socket logins are trusted, so the psql calls below connect as postgres without a
    // password; TCP logins need scram-sha-256, so the program must present the role's password.
    runAsPostgres(bin("initdb"), {"-D", dir_.filePath("data"), "-U", "postgres", "-E", "UTF8", "--locale=C",
                                  "--auth-local=trust", "--auth-host=scram-sha-256", "--no-sync"});
    // Chosen once and kept, so a later start() brings the server back on the same port and url()
    // stays valid.
    port_ = freeLoopbackPort();
    start();
    const QString role = QString::fromLatin1(Role);
    // -h names the folder, so psql connects over the Unix socket there; ON_ERROR_STOP makes a
    // failed CREATE exit non-zero, which runAsPostgres turns into an exception.
    runAsPostgres(bin("psql"), {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", dir_.path(), "-p", QString::number(port_),
                                "-U", "postgres", "-d", "postgres", "-c",
                                QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, QString::fromLatin1(Password)),
                                "-c", QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(QString::fromLatin1(Database), role)});
}

PrivatePostgres::~PrivatePostgres()
{
    // Nothing to stop after a stop() or when the constructor threw before start() finished.
    if (!running_) return;
    try {
        // Immediate mode skips a clean shutdown; the catch is there because a destructor must not
        // throw.
        runAsPostgres(bin("pg_ctl"), {"-D", dir_.filePath("data"), "-m", "immediate", "-w", "stop"});
    } catch (const std::exception&) {
        // Nothing more to do at the end of a test.
    }
}

QString PrivatePostgres::url() const
{
    // No password here: libpq finds it in the .pgpass that writePgpass writes.
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(QString::fromLatin1(Role)).arg(port_).arg(QString::fromLatin1(Database));
}

void PrivatePostgres::writePgpass(const QString& home) const
{
    QFile file(home + QStringLiteral("/.pgpass"));
    // Permissions are set before the password is written; libpq ignores a .pgpass that others can
    // read.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(QStringLiteral("127.0.0.1:*:%1:%2:%3\n")
                          .arg(QString::fromLatin1(Database), QString::fromLatin1(Role), QString::fromLatin1(Password))
                          .toUtf8()) < 0)
        fail(QStringLiteral("cannot write %1").arg(file.fileName()));
}

void PrivatePostgres::start()
{
    // fsync off: a test server never outlives a power cut.
    const QString options = QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off").arg(port_).arg(dir_.path());
    try {
        // -w waits up to 60 seconds until the server accepts connections, so callers may query
        // right after start() returns.
        runAsPostgres(bin("pg_ctl"), {"-D", dir_.filePath("data"), "-l", dir_.filePath("server.log"), "-o", options,
                                      "-w", "-t", "60", "start"});
    } catch (const std::runtime_error& e) {
        // pg_ctl's own message rarely says why the server did not start, so the server log is
        // appended.
        fail(QString::fromLocal8Bit(e.what()) + QStringLiteral("\n") + log());
    }
    // Set only once pg_ctl succeeded.
    running_ = true;
}

void PrivatePostgres::stop()
{
    // If pg_ctl throws, running_ stays true and the destructor will still try to stop the server.
    runAsPostgres(bin("pg_ctl"), {"-D", dir_.filePath("data"), "-m", "fast", "-w", "stop"});
    running_ = false;
}

QStringList PrivatePostgres::query(const QString& sql) const
{
    // -A and -t drop alignment and headers, and -F sets a tab as field separator, so psql prints
    // bare rows, for example "1\tKasir\n".
    const QString out = QString::fromUtf8(runAsPostgres(
        bin("psql"), {"-X", "-q", "-A", "-t", "-F", "\t", "-v", "ON_ERROR_STOP=1", "-h", dir_.path(), "-p",
                      QString::number(port_), "-U", "postgres", "-d", QString::fromLatin1(Database), "-c", sql}));
    // SkipEmptyParts drops the empty piece after the final newline; "1\ta\n2\tb\n" gives two rows.
    return out.split(u'\n', Qt::SkipEmptyParts);
}

QString PrivatePostgres::bin(const char* program) const { return ServerBin + QLatin1String(program); }

QByteArray PrivatePostgres::runAsPostgres(const QString& program, const QStringList& arguments) const
{
    QProcess process;
    process.setWorkingDirectory(dir_.path());
    process.start(QStringLiteral("runuser"), QStringList{"-u", QString::fromLatin1(Account), "--", program} + arguments);
    // Gives each tool 120 seconds; on a timeout the process is killed before the exception is
    // thrown.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        fail(QStringLiteral("PostgreSQL: %1 %2 failed: %3%4")
                 .arg(program, arguments.join(u' '), QString::fromLocal8Bit(process.readAllStandardError()),
                      process.errorString()));
    }
    return process.readAllStandardOutput();
}

QString PrivatePostgres::log() const
{
    QFile file(dir_.filePath("server.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}
