// Following a CUPS or IPP job after it was sent, one short look at a time, so
// that the window can call it from a timer and the command line can loop
// over it for --wait. Each look waits at most two seconds.
#pragma once

#include "printers/print_outcome.h"

#include <QString>
#include <chrono>
#include <optional>

enum class JobOutcome {
    Going,             // pending or printing, nothing wrong seen
    WaitingForDevice,  // the queue cannot reach its printer for more than 5 s
    Completed,
    Stopped,  // the job stopped, aborted or was cancelled
};

struct JobProgress {
    JobOutcome outcome = JobOutcome::Going;
    // For the status bar: "Struk masuk antrean Kasir58 (nomor 12)", "Printer
    // Kasir58 tidak dapat dihubungi; struk nomor 12 menunggu di antrean", ...
    QString words;
    // How the job ended, once it did.
    std::optional<PrintOutcome> ended;
    bool finished() const { return outcome == JobOutcome::Completed || outcome == JobOutcome::Stopped; }
};

inline constexpr double FollowCallSeconds = 2.0;
inline constexpr std::chrono::seconds DeviceWaitLimit{5};

class JobFollower {
public:
    // Follows the job of SENT; a direct printer's job is complete at once.
    explicit JobFollower(const PrintResult& sent, double callTimeoutSeconds = FollowCallSeconds);

    // One look at job-state and the queue's printer-state-reasons. A look
    // that cannot reach the scheduler reports Going with words that say so.
    JobProgress poll();
    // Cancels the job (--wait at its limit), so a retry cannot print twice.
    // Throws TolvaneError naming the printer when the cancel did not reach it.
    void cancel();

    const PrintResult& sent() const { return sent_; }

private:
    PrintResult sent_;
    double callTimeout_;
    std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};
