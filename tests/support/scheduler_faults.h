// For tests in which the private scheduler dies: its process, a restart on
// the spool it left (as the service is restarted after a crash: whatever the
// killed scheduler kept of a job is what the new one may print), and the jobs
// the scheduler still holds.
#pragma once

#include "private_cups.h"

#include <QProcess>
#include <QThread>
#include <cups/cups.h>
#include <vector>

namespace SchedulerFaults {

// The cupsd process of CUPS (0 when it does not answer): to kill it from
// another thread than the one that owns the PrivateCups.
inline pid_t schedulerPid(const PrivateCups& cups)
{
    pid_t pid = 0;
    return socketAnswers(cups.socketPath(), &pid) ? pid : 0;
}

// The jobs of the current scheduler not finished yet (pending, held or
// printing); empty also when it does not answer.
inline std::vector<SpoolerJob> unfinishedJobs() { return spoolerJobs(nullptr, CUPS_WHICHJOBS_ACTIVE); }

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
    for (const SpoolerJob& job : unfinishedJobs())
        if (job.state == IPP_JSTATE_HELD)
            cups.admin(QStringLiteral("lp"), {QStringLiteral("-i"), QString::number(job.id), QStringLiteral("-H"),
                                              QStringLiteral("resume")});
}

class RestartedScheduler {
public:
    explicit RestartedScheduler(const PrivateCups& killed)
    {
        startCupsd(cupsd_, killed.folder(), killed.socketPath(), QStringLiteral("cupsd-restarted.out"));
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
