// The main window's status bar: what became of the last print, with the
// time. A queued CUPS or IPP job is then looked at on a timer until it
// completes or stops; while its queue cannot reach the printer, "Batalkan
// struk" cancels it. Each look and the cancel run off the window's thread, so
// a slow scheduler never freezes the window.
#pragma once

#include "print_runner.h"
#include "printers/job_follow.h"

#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

class PrintStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit PrintStatusBar(QWidget* parent = nullptr);

    // Shows OUTCOME, with NOTE after it, and follows its job when it went
    // into a queue.
    void showOutcome(const PrintOutcome& outcome, const QString& note = {});
    // Shows TEXT and stops following the job shown before.
    void showText(const QString& text);
    // What follows a refused print trigger (afterRefusal): a repeat keeps the
    // line and the job it follows.
    void showRefusal(PrintRunner::Refusal refusal);

    // The journal's notes of the last print, shown after its outcome until
    // the next print sets its own.
    void setJournalNotes(const QStringList& notes);

    // How many journal entries wait for the shared journal's server, and
    // WHY as the tip; hidden when TEXT is empty.
    void showSharedJournal(const QString& text, const QString& why);

    QString text() const;
    bool following() const { return bool(follower_); }
    // The followed job while its queue cannot reach the printer: it prints
    // once the printer is back.
    std::optional<PrintOutcome> waitingJob() const;

    // Time between two looks at a followed job.
    static constexpr int LookIntervalMs = 1000;

    QLabel* LabelHasil = nullptr;
    QLabel* LabelServer = nullptr;  // "N entri riwayat belum terkirim ke server"
    QPushButton* BatalkanStruk = nullptr;  // "Batalkan struk": shown while a job waits for its printer

signals:
    // A followed job ended (completed, cancelled, stopped).
    void jobEnded(const PrintOutcome& outcome);

private:
    void setLabel(const QString& text);
    void look();
    void looked(const std::shared_ptr<JobFollower>& follower, const JobProgress& progress);
    void cancelJob();

    QString shown_;  // the line without the journal's notes
    QString journalNotes_;
    QString cancelFailed_;  // a cancel the scheduler did not take, said until the job ends
    std::shared_ptr<JobFollower> follower_;  // shared with a look still running
    bool looking_ = false;
    bool waiting_ = false;  // the last look found the job waiting for its printer
    QTimer timer_;
};
