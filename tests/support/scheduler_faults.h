// For tests in which the private scheduler dies: its process, a restart on
// the spool it left (as the service is restarted after a crash: whatever the
// killed scheduler kept of a job is what the new one may print), and the jobs
// the scheduler still holds.
#pragma once

#include "private_cups.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <cups/cups.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace SchedulerFaults {

// Connects to the scheduler's socket; with PEER, learns the serving process.
inline bool answers(const QString& socketPath, pid_t* peer = nullptr)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    qstrncpy(addr.sun_path, QFile::encodeName(socketPath).constData(), sizeof addr.sun_path);
    ucred credentials{};
    socklen_t size = sizeof credentials;
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (ok && peer) {
        ok = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0;
        *peer = credentials.pid;
    }
    ::close(fd);
    return ok;
}

// The cupsd process of CUPS (0 when it does not answer): to kill it from
// another thread than the one that owns the PrivateCups.
inline pid_t schedulerPid(const PrivateCups& cups)
{
    pid_t pid = 0;
    return answers(cups.socketPath(), &pid) ? pid : 0;
}

// The jobs of the current scheduler not finished yet (pending, held or
// printing), with their states; empty also when it does not answer.
inline std::vector<std::pair<int, ipp_jstate_t>> unfinishedJobs()
{
    std::vector<std::pair<int, ipp_jstate_t>> result;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 10000,
                                nullptr);
    if (!http) return result;
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    for (int i = 0; i < count; ++i) result.emplace_back(jobs[i].id, jobs[i].state);
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return result;
}

// Waits until the scheduler has finished every job, and had a moment to
// write that down, so that a kill now leaves nothing to print again.
inline bool waitUntilAllJobsFinished()
{
    for (int i = 0; i < 200; ++i) {
        if (unfinishedJobs().empty()) {
            QThread::msleep(300);
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

// Releases every held job of the current scheduler, as an administrator would.
inline void releaseHeldJobs(PrivateCups& cups)
{
    for (const auto& [id, state] : unfinishedJobs())
        if (state == IPP_JSTATE_HELD)
            cups.admin(QStringLiteral("lp"), {QStringLiteral("-i"), QString::number(id), QStringLiteral("-H"),
                                              QStringLiteral("resume")});
}

class RestartedScheduler {
public:
    explicit RestartedScheduler(const PrivateCups& killed)
    {
        const QString folder = killed.folder();
        cupsd_.setProcessChannelMode(QProcess::MergedChannels);
        cupsd_.setStandardOutputFile(folder + QStringLiteral("/log/cupsd-restarted.out"));
        cupsd_.start(QStringLiteral("/usr/sbin/cupsd"), {QStringLiteral("-f"), QStringLiteral("-c"), folder + "/cupsd.conf",
                                                         QStringLiteral("-s"), folder + "/cups-files.conf"});
        if (!cupsd_.waitForStarted(10000)) throw std::runtime_error("cannot start cupsd again");
        for (int i = 0; i < 200 && !answers(killed.socketPath()); ++i) QThread::msleep(50);
        if (!answers(killed.socketPath())) throw std::runtime_error("restarted cupsd does not answer");
        cupsSetServer(nullptr);  // libcups reads CUPS_SERVER afresh
    }
    ~RestartedScheduler()
    {
        cupsd_.terminate();
        if (!cupsd_.waitForFinished(5000)) {
            cupsd_.kill();
            cupsd_.waitForFinished(5000);
        }
    }
    RestartedScheduler(const RestartedScheduler&) = delete;
    RestartedScheduler& operator=(const RestartedScheduler&) = delete;

private:
    QProcess cupsd_;
};

}  // namespace SchedulerFaults
