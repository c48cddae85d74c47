// The journal's upkeep for the main window, off the window's thread: the
// tidy after the first paint, the copy to the shared journal every minute,
// and the real end of a queued job settled in its entry. The window shows
// what it reports. A copy still running when the window ends is hung up:
// the program's end never waits for the server, and what was not copied
// goes with the next start's copy.
#pragma once

#include "printers/print_outcome.h"

#include <QObject>
#include <QStringList>
#include <memory>

class QTimer;
class ServerStop;

class JournalUpkeep : public QObject {
    Q_OBJECT
public:
    explicit JournalUpkeep(QObject* parent = nullptr);
    ~JournalUpkeep() override;

    // Entries a killed program left sending become uncertain, old ones are
    // pruned; then the copies to the shared journal start.
    void tidy();
    // Copies the waiting entries to the shared journal, when the settings
    // name one; at most one copy at a time.
    void copyToServer();
    // ENDED, a queued job's real end, in its journal entry.
    void settle(const PrintOutcome& ended);

    QTimer* timer() const { return timer_; }
    static constexpr int SharedCopyIntervalMs = 60000;

signals:
    // The journal's troubles, one line each.
    void notes(const QStringList& lines);
    // "N entri riwayat belum terkirim ke server" (empty when none wait), and why.
    void sharedJournal(const QString& text, const QString& why);

private:
    QTimer* timer_;
    bool copying_ = false;
    // Shared with the copy running, which may outlive this.
    std::shared_ptr<ServerStop> stop_;
};
