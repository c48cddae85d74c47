// Following a CUPS or IPP job after it was sent, one short look at a time, so
// that the window can call it from a timer and the command line can loop
// over it for --wait. Each look waits at most two seconds.
#pragma once

#include "printers/print_outcome.h"

#include <QString>
#include <chrono>
#include <optional>

enum class JobState {
    Going,             // pending or printing, nothing wrong seen
    WaitingForDevice,  // the queue cannot reach its printer for more than 5 s
    Completed,
    Stopped,  // the job stopped, aborted or was cancelled
};

struct JobProgress {
    JobState outcome = JobState::Going;
    // For the status bar: "Struk masuk antrean Kasir58 (antrean nomor 12)",
    // "Printer Kasir58 tidak dapat dihubungi; struk antrean nomor 12
    // menunggu di antrean", ... A job's number is always "antrean nomor":
    // "nomor" alone is the receipt's own number.
    QString words;
    // How the job ended, once it did.
    std::optional<PrintOutcome> ended;
    bool finished() const { return outcome == JobState::Completed || outcome == JobState::Stopped; }
};

inline constexpr double FollowCallSeconds = 2.0;
inline constexpr std::chrono::seconds DeviceWaitLimit{5};

class JobFollower {
public:
    // Follows the job of QUEUED; a direct printer's job is complete at once.
    // How it ended keeps what was sent and its journal entry.
    explicit JobFollower(const PrintOutcome& queued, double callTimeoutSeconds = FollowCallSeconds);
    explicit JobFollower(const PrintResult& sent, double callTimeoutSeconds = FollowCallSeconds)
        : JobFollower(sentOutcome(sent), callTimeoutSeconds)
    {
    }

    // One look at job-state and the queue's printer-state-reasons. A look
    // that cannot reach the scheduler reports Going with words that say so.
    JobProgress poll();
    // Cancels the job (--wait at its limit), so a retry cannot print twice.
    // Throws TolvaneError naming the printer when the cancel did not reach it.
    void cancel();
    // Why the receipt is uncertain after a cancel that failed for WHY: the
    // scheduler may still hold it and print it once it answers again.
    QString cancelFailedWords(const QString& why) const;

    const PrintOutcome& queued() const { return queued_; }

private:
    PrintOutcome queued_;
    double callTimeout_;
    std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};
