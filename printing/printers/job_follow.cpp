/*
 * Follows one sent job by short looks, each on a fresh IppConnection with the follower's call
 * timeout. lookAtJob asks the scheduler for the job's state. poll() turns that state, and when the
 * job is still live the queue's attributes, into a JobProgress. A finished job carries a copy of
 * the queued outcome with its kind, reason and time replaced. cancel() sends Cancel-Job for the
 * same job id and tolerates a job that is already over.
 */
#include "printers/job_follow.h"

#include "printers/ipp_link.h"
#include "tolvane_error.h"

namespace {

struct JobLook {
    int state = IPP_JSTATE_PENDING;
    bool gone = false;  // the scheduler no longer knows the job
};

// When the response has no job-state enum, the look keeps the pending default, so poll treats the
// job as still going.
JobLook lookAtJob(IppConnection& http, int jobId)
{
    const CupsLibrary& cups = cupsLibrary();
    static const char* const wanted[] = {"job-state", "job-state-reasons"};
    IppMessage request = http.request(IPP_OP_GET_JOB_ATTRIBUTES);
    cups.ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    cups.ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       int(std::size(wanted)), nullptr, wanted);
    JobLook look;
    try {
        const IppMessage response = http.call(std::move(request), QStringLiteral("menanyakan keadaan struk"));
        if (ipp_attribute_t* a = cups.ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM))
            look.state = cups.ippGetInteger(a, 0);
    } catch (const TolvaneError&) {
        // Only an unknown job counts as gone; a timeout or any other refusal propagates for poll
        // to report.
        if (!http.lastWasNotFound()) throw;
        look.gone = true;
    }
    return look;
}

}  // namespace

JobFollower::JobFollower(const PrintOutcome& queued, double callTimeoutSeconds)
    : queued_(queued), callTimeout_(callTimeoutSeconds)
{
}

JobProgress JobFollower::poll()
{
    const PrintResult& sent = queued_.sent;
    const QString& printer = sent.printer;
    const QString number = QString::number(sent.jobId);
    // A job id of 0 or less means a direct printer, whose bytes were already printed, so the
    // queued outcome is returned as complete without asking anything.
    if (sent.jobId <= 0) return {JobState::Completed, queued_.words(), queued_};

    auto ended = [&](JobState how, OutcomeKind kind, const QString& reason) {
        PrintOutcome outcome = queued_;
        outcome.kind = kind;
        outcome.reason = reason;
        outcome.at = QDateTime::currentDateTime();
        return JobProgress{how, outcome.words(), outcome};
    };
    try {
        // A new connection on every look keeps a hung scheduler from holding one open between
        // timer ticks; its failure lands in the catch below.
        IppConnection http(parsePrinterName(printer), callTimeout_);
        const JobLook job = lookAtJob(http, sent.jobId);
        if (job.gone)
            return ended(JobState::Stopped, OutcomeKind::Uncertain,
                         QStringLiteral("struk nomor %1 tidak ada lagi di antrean %2").arg(number, printer));
        // Pending, held and processing states fall through to the queue check.
        switch (job.state) {
        case IPP_JSTATE_COMPLETED: return ended(JobState::Completed, OutcomeKind::SentReady, {});
        case IPP_JSTATE_CANCELED:
            return ended(JobState::Stopped, OutcomeKind::Cancelled,
                         QStringLiteral("struk nomor %1 dibatalkan di antrean %2").arg(number, printer));
        case IPP_JSTATE_STOPPED:
        case IPP_JSTATE_ABORTED:
            return ended(JobState::Stopped, OutcomeKind::Uncertain,
                         QStringLiteral("struk nomor %1 berhenti di antrean %2").arg(number, printer));
        default: break;
        }

        const QueueAttributes queue = queueAttributes(http);
        // A queue whose device cannot be reached holds the receipt and prints
        // it when the printer comes back, maybe after the cashier printed again.
        const bool stuck = deviceUnreachable(queue.reasons) || !queue.stateMessage.isEmpty();
        // since_ is set when the follower is built and never reset, so with the 5 s limit a stuck
        // queue seen on a look 3 s in still reads Going, and one seen 6 s in reads
        // WaitingForDevice.
        if (stuck && std::chrono::steady_clock::now() - since_ > DeviceWaitLimit)
            return {JobState::WaitingForDevice,
                    QStringLiteral("Printer %1 tidak dapat dihubungi; struk nomor %2 menunggu di antrean").arg(printer, number),
                    std::nullopt};
        if (queue.state == IPP_PSTATE_STOPPED)
            return {JobState::Going,
                    QStringLiteral("Antrean printer %1 dihentikan — struk nomor %2 menunggu di antrean").arg(printer, number),
                    std::nullopt};
        return {JobState::Going, queued_.words(), std::nullopt};
    } catch (const TolvaneError& error) {
        // Any failure of this look, including an unknown queue, is reported as Going so the caller
        // keeps polling rather than ending the job.
        return {JobState::Going, QStringLiteral("Keadaan struk nomor %1 belum diketahui: %2").arg(number, error.message()), std::nullopt};
    }
}

QString JobFollower::cancelFailedWords(const QString& why) const
{
    return QStringLiteral("struk antrean nomor %1 tidak dapat dibatalkan dan mungkin masih tercetak (%2)")
        .arg(queued_.sent.jobId)
        .arg(why);
}

void JobFollower::cancel()
{
    const CupsLibrary& cups = cupsLibrary();
    // A direct printer's job has nothing to cancel.
    if (queued_.sent.jobId <= 0) return;
    // Unlike the call below, a failure to connect is not caught here, so it reaches the caller.
    IppConnection http(parsePrinterName(queued_.sent.printer), callTimeout_);
    IppMessage request = http.request(IPP_OP_CANCEL_JOB);
    cups.ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", queued_.sent.jobId);
    try {
        http.call(std::move(request), QStringLiteral("membatalkan struk nomor %1").arg(queued_.sent.jobId));
    } catch (const TolvaneError&) {
        // A job that finished or was cancelled meanwhile cannot print twice.
        if (cups.cupsLastError() != IPP_STATUS_ERROR_NOT_POSSIBLE && !http.lastWasNotFound()) throw;
    }
}
