/*
 * Starts a private cupsd in a temporary folder with its own configuration, filters linked from the
 * system and one backend that never finishes, then points every CUPS client of the process at it.
 * Queues are added and removed through lpadmin, run by admin(), which turns any failure into an
 * exception carrying the command's output. The scheduler listens on a Unix socket, polled through
 * socketAnswers(), and on a loopback IPP port chosen by freeLoopbackPort(). The destructor asks
 * cupsd to stop and forces it after five seconds. kill() lets a test end it abruptly and start
 * again on the same on-disk state.
 */
#include "private_cups.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <cups/cups.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

void writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    // A failed open or a failed write throws, naming the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error(("cannot write " + path).toStdString());
}

}  // namespace

// True when something accepts a connection on the Unix socket at PATH; with PEER given, the
// listening process's credentials supply its pid.
bool socketAnswers(const QString& path, pid_t* peer)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    qstrncpy(addr.sun_path, QFile::encodeName(path).constData(), sizeof addr.sun_path);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (ok && peer) {
        ucred credentials{};
        socklen_t size = sizeof credentials;
        ok = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0;
        *peer = credentials.pid;
    }
    ::close(fd);
    return ok;
}

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // Binding to port 0 lets the kernel choose a free port, which getsockname reads back; the
    // socket is closed so that cupsd can bind the port.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port on loopback");
    }
    ::close(fd);
    return ntohs(addr.sin_port);
}

void startCupsd(QProcess& cupsd, const QString& folder, const QString& socketPath, const QString& outputName)
{
    cupsd.setProcessChannelMode(QProcess::MergedChannels);
    cupsd.setStandardOutputFile(folder + QStringLiteral("/log/") + outputName);
    // -f keeps cupsd in the foreground so that QProcess tracks the scheduler itself; -c and -s
    // name the two configuration files written into FOLDER.
    cupsd.start(QStringLiteral("/usr/sbin/cupsd"), {QStringLiteral("-f"), QStringLiteral("-c"), folder + "/cupsd.conf",
                                                    QStringLiteral("-s"), folder + "/cups-files.conf"});
    if (!cupsd.waitForStarted(10000)) throw std::runtime_error("cannot start /usr/sbin/cupsd");
    // Polls the socket every 50 ms, 200 times (about ten seconds), and stops early with an error
    // when cupsd exits.
    for (int i = 0; i < 200; ++i) {
        if (socketAnswers(socketPath)) return;
        if (cupsd.state() == QProcess::NotRunning) throw std::runtime_error("cupsd stopped before it answered");
        QThread::msleep(50);
    }
    throw std::runtime_error("cupsd does not answer");
}

std::vector<SpoolerJob> spoolerJobs(const char* queue, int which)
{
    // cupsServer() gives the server set through CUPS_SERVER, so once a PrivateCups exists this
    // reaches the private scheduler; no connection gives an empty list.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 10000,
                                nullptr);
    if (!http) return {};
    cups_job_t* jobs = nullptr;
    // myjobs 0 asks for every user's jobs; WHICH picks among the CUPS_WHICHJOBS_ sets.
    const int count = cupsGetJobs2(http, &jobs, queue, 0, which);
    std::vector<SpoolerJob> result;
    for (int i = 0; i < count; ++i)
        result.push_back({jobs[i].id, QString::fromUtf8(jobs[i].dest), QString::fromUtf8(jobs[i].title), jobs[i].state});
    cupsFreeJobs(count, jobs);
    httpClose(http);
    // Sorted by id, so tests can index jobs in the order they were submitted.
    std::sort(result.begin(), result.end(), [](const SpoolerJob& a, const SpoolerJob& b) { return a.id < b.id; });
    return result;
}

// QTemporaryDir replaces the XXXXXX in the template with a unique suffix.
PrivateCups::PrivateCups(Options options) : dir_(QDir::tempPath() + QStringLiteral("/tolvane-cups-XXXXXX"))
{
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder for cupsd");
    const QString d = dir_.path();
    // The backends run as the unprivileged user lp and must reach the spool.
    QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                 | QFileDevice::ExeOther);
    // The folders named in cups-files.conf below must exist before cupsd starts.
    for (const char* sub : {"spool", "tmp", "cache", "state", "log", "ppd", "ssl"}) QDir(d).mkpath(sub);
    const bool root = ::geteuid() == 0;
    // Running as root, cupsd does its work as User lp, so lp must own the folders it writes.
    if (root) {
        for (const char* sub : {"spool", "tmp", "cache", "state"})
            QProcess::execute(QStringLiteral("chown"), {QStringLiteral("lp:lp"), d + "/" + sub});
    }
    // tmp gets the sticky, world-writable mode so that filters running as any user can create
    // files there.
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("1777"), d + "/tmp"});

    // The system's filters and backends, and one of our own.
    const QString bin = d + QStringLiteral("/bin");
    QDir(d).mkpath(QStringLiteral("bin/backend"));
    const QDir systemBin(QStringLiteral("/usr/lib/cups"));
    for (const QString& entry : systemBin.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry != QLatin1String("backend")) QFile::link(systemBin.filePath(entry), bin + "/" + entry);
    const QDir systemBackends(QStringLiteral("/usr/lib/cups/backend"));
    // QDir::System also lists special files and broken links, so every entry of the system backend
    // folder gets a link.
    for (const QString& entry : systemBackends.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        QFile::link(systemBackends.filePath(entry), bin + "/backend/" + entry);
    // Run with no arguments, as cupsd does when it looks for devices, the script lists itself; run
    // for a job, it reports connecting and then sleeps forever, so the job stays in processing.
    writeFile(bin + "/backend/tolvane-stall",
              QStringLiteral("#!/bin/sh\n"
                             "[ $# -eq 0 ] && { echo 'network tolvane-stall \"Unknown\" \"Tolvane stall\"'; exit 0; }\n"
                             "echo 'STATE: +connecting-to-device' >&2\n"
                             "while :; do sleep 1; done\n"));
    // Owner read, write and execute; group and others read and execute.
    QFile::setPermissions(bin + "/backend/tolvane-stall", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                              | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                              | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                              | QFileDevice::ExeOther);

    QString files = QStringLiteral(
                        "ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                        "StateDir %1/state\nServerBin %1/bin\nDataDir /usr/share/cups\n"
                        "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\n")
                        .arg(d);
    // As root, the scheduler runs as lp; otherwise the group named like the user becomes
    // SystemGroup, the group cupsd treats as administrators.
    files += root ? QStringLiteral("User lp\nGroup lp\nSystemGroup root\n")
                  : QStringLiteral("SystemGroup %1\n").arg(QString::fromLocal8Bit(qgetenv("USER")));
    writeFile(d + "/cups-files.conf", files);
    // DirtyCleanInterval 0: queues and jobs are on disk at once, as they are
    // after a while on a real system, so that a restart after a kill sees them.
    if (options.escPosType) {
        // The type and a zero-cost conversion through the "-" filter let jobs of
        // application/vnd.epson-escpos reach a raw queue unchanged.
        writeFile(d + "/escpos.types", QStringLiteral("application/vnd.epson-escpos\n"));
        writeFile(d + "/escpos.convs", QStringLiteral("application/vnd.epson-escpos application/vnd.cups-raw 0 -\n"));
    }
    // Chosen just before cupsd.conf is written, because the port goes into its second Listen line.
    ippPort_ = freeLoopbackPort();
    // MaxJobs 0 removes the cap on the number of jobs, PreserveJobHistory keeps finished jobs
    // listable, and the allow-all location and policy let any request through without
    // authentication.
    writeFile(d + "/cupsd.conf", QStringLiteral("LogLevel info\nListen %1\nListen 127.0.0.1:%2\n"
                                                "Browsing No\nDefaultAuthType None\n"
                                                "WebInterface No\nMaxJobs 0\nPreserveJobHistory Yes\n"
                                                "DirtyCleanInterval 0\n"
                                                "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                                "<Policy default>\n<Limit All>\nOrder allow,deny\nAllow all\n"
                                                "</Limit>\n</Policy>\n")
                                     .arg(socketPath())
                                     .arg(ippPort_));

    cupsd_ = std::make_unique<QProcess>();
    try {
        startCupsd(*cupsd_, d, socketPath(), QStringLiteral("cupsd.out"));
    } catch (const std::runtime_error& e) {
        // The error log is appended so that a failed start shows why cupsd stopped.
        throw std::runtime_error(e.what() + (": " + errorLog()).toStdString());
    }
    // Every CUPS client of this process (libcups, Qt's print support, the
    // admin tools) talks to this scheduler only; no default from outside.
    qputenv("CUPS_SERVER", QFile::encodeName(socketPath()));
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    // libcups remembers the first server it was given; make it read ours.
    cupsSetServer(nullptr);
}

PrivateCups::~PrivateCups()
{
    if (running()) {
        // terminate() sends SIGTERM for an orderly shutdown; if cupsd is still running after five
        // seconds, kill() forces it.
        cupsd_->terminate();
        if (!cupsd_->waitForFinished(5000)) kill();
    }
}

QString PrivateCups::socketPath() const { return dir_.path() + QStringLiteral("/cups.sock"); }
QString PrivateCups::folder() const { return dir_.path(); }

QString PrivateCups::ippUri(const QString& queue) const
{
    return QStringLiteral("ipp://127.0.0.1:%1/printers/%2").arg(ippPort_).arg(queue);
}

void PrivateCups::admin(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A timeout, a crash or a non-zero exit each throw, with the command line and its merged
    // output.
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(
            (program + " " + arguments.join(' ') + " failed: " + QString::fromLocal8Bit(process.readAll()))
                .toStdString());
}

void PrivateCups::addRawQueue(const QString& name, int port)
{
    // No driver is given, so the queue is raw and bytes reach the socket device unchanged; -E
    // enables the queue and lets it accept jobs.
    admin(QStringLiteral("lpadmin"),
          {QStringLiteral("-p"), name, QStringLiteral("-v"), QStringLiteral("socket://127.0.0.1:%1").arg(port),
           QStringLiteral("-E")});
}

void PrivateCups::addPageQueue(const QString& name, int port)
{
    // A small page driver of our own: pages pass through the scheduler's PDF
    // filter and reach the device as PDF.
    static const char* const ppd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TOLVHAL.PPD"
*Manufacturer: "Tolvane"
*Product: "(Halaman)"
*ModelName: "Tolvane Halaman"
*ShortNickName: "Tolvane Halaman"
*NickName: "Tolvane Halaman"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsVersion: 2.4
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4: "595 842"
)ppd";
    // Each call rewrites the driver file under the same name in the private folder.
    const QString file = dir_.filePath(QStringLiteral("halaman.ppd"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(ppd) < 0) throw std::runtime_error("cannot write the page driver");
    out.close();
    // -P installs the driver file written above.
    admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-v"),
                                      QStringLiteral("socket://127.0.0.1:%1").arg(port), QStringLiteral("-P"), file,
                                      QStringLiteral("-E")});
}

void PrivateCups::addUnreachableQueue(const QString& name)
{
    // This URI scheme selects the stall backend written by the constructor, so jobs on this queue
    // never finish.
    admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-v"), QStringLiteral("tolvane-stall:/"),
                                      QStringLiteral("-E")});
}

// -x deletes the queue from the scheduler.
void PrivateCups::removeQueue(const QString& name) { admin(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name}); }

// -d makes the queue the scheduler's default.
void PrivateCups::setDefault(const QString& name) { admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name}); }

void PrivateCups::kill()
{
    // Does nothing once cupsd has exited; SIGKILL leaves it no chance to shut down, as in a crash.
    if (!running()) return;
    cupsd_->kill();
    cupsd_->waitForFinished(5000);
}

// False before cupsd_ is created and after the scheduler has exited.
bool PrivateCups::running() const { return cupsd_ && cupsd_->state() != QProcess::NotRunning; }

QString PrivateCups::errorLog() const
{
    QFile log(dir_.path() + QStringLiteral("/log/error_log"));
    // Empty when the log cannot be opened, for instance before cupsd has written it.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
