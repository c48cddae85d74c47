// Runs one print at a time off the window's thread, so that a printer that
// stalls, a slow name lookup or a hung scheduler never freezes the window.
// The window reads its controls into values first; the work given here
// composes and sends from those values only.
//
// A trigger that comes while a print runs, or within a second of the last
// one (a double-click), starts nothing; a print through a dialog is no
// repeat. A held key never gets this far: its repeats trigger nothing
// (held_keys.h).
#pragma once

#include "prints/sends.h"

#include <QElapsedTimer>
#include <QObject>
#include <functional>

class PrintRunner : public QObject {
    Q_OBJECT
public:
    // Runs on the printing thread: one of the sends (prints/sends.h).
    // PROGRESS may be called there with words for the cashier.
    using Work = std::function<SendResult(const SendProgress& progress)>;

    enum class Refusal {
        None,
        Running,   // a print is still on its way
        Repeated,  // within RepeatGuardMs of the last start
    };

    // How a print was asked for: by a click or a key, which a double-click
    // or a held key repeats; or through a dialog the cashier answered (a
    // picture chosen), which nothing repeats: the guard does not apply.
    enum class Trigger { Direct, ThroughDialog };

    explicit PrintRunner(QObject* parent = nullptr);

    // Why a print cannot start now; None when it can.
    Refusal refusal(Trigger trigger = Trigger::Direct) const;
    // On the window's thread, with the result of one send.
    using Done = std::function<void(const SendResult& result)>;

    // Starts WORK unless refusal(TRIGGER) says otherwise; returns the
    // refusal. DONE gets the outcome, after finished() is emitted.
    Refusal start(Work work, Done done = {}, Trigger trigger = Trigger::Direct);
    bool running() const { return running_; }

    static constexpr int RepeatGuardMs = 1000;
    // How long until a start is no repeat, for tests that print twice.
    int msUntilNoRepeat() const;

signals:
    // On the window's thread.
    void started();
    void progress(const QString& words);
    void finished(const PrintOutcome& outcome);

private:
    bool running_ = false;
    QElapsedTimer sinceStart_;
};

// What a window shows after a refused print trigger, SHOWN being what it
// shows now: a repeat is added to it, so that the outcome of the print that
// did go stays ("… printer siap (klik kedua diabaikan)"); a print still on
// its way is said instead.
QString afterRefusal(const QString& shown, PrintRunner::Refusal refusal);
