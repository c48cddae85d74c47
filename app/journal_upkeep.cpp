#include "journal_upkeep.h"

#include "journal/journal.h"
#include "journal/journal_settings.h"
#include "journal/server_watch.h"
#include "journal/shared_journal.h"
#include "prints/sends.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {

// Runs WORK off the window's thread and DONE with its value back on it,
// unless UPKEEP is gone by then.
template <typename Work, typename Done>
void offThread(JournalUpkeep* upkeep, Work work, Done done)
{
    QPointer<JournalUpkeep> self(upkeep);
    QThreadPool::globalInstance()->start([self, work = std::move(work), done = std::move(done)] {
        auto value = work();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, done, value] {
            if (self) done(*self, value);
        });
    });
}

}  // namespace

JournalUpkeep::JournalUpkeep(QObject* parent)
    : QObject(parent), timer_(new QTimer(this)), stop_(std::make_shared<ServerStop>())
{
    timer_->setObjectName(QStringLiteral("tmrRiwayatBersama"));
    timer_->setInterval(SharedCopyIntervalMs);
    connect(timer_, &QTimer::timeout, this, &JournalUpkeep::copyToServer);
}

JournalUpkeep::~JournalUpkeep() { stop_->stop(); }

void JournalUpkeep::tidy()
{
    timer_->start();
    // A large journal takes a while to prune.
    offThread(
        this,
        [path = Journal::defaultPath(), settings = loadJournalSettings()] {
            Journal journal(path);
            journal.settleAbandoned();
            // Entries the shared journal has not got yet stay, however old.
            journal.prune(settings.keepDays, !settings.shared.isEmpty());
            return journal.takeNotes();
        },
        [](JournalUpkeep& upkeep, const QStringList& lines) {
            // A damaged journal found now is told, as a print would tell it;
            // the entries settled just now are copied too.
            if (!lines.isEmpty()) emit upkeep.notes(lines);
            upkeep.copyToServer();
        });
}

void JournalUpkeep::copyToServer()
{
    const JournalSettings settings = loadJournalSettings();
    if (copying_ || settings.shared.isEmpty()) return;
    copying_ = true;
    // A server away on the network may take seconds to answer.
    offThread(
        this,
        [settings, path = Journal::defaultPath(), stop = stop_] {
            Journal journal(path);
            return copyWaitingEntries(journal, settings, *stop);
        },
        [](JournalUpkeep& upkeep, const SharedCopy& copy) {
            upkeep.copying_ = false;
            emit upkeep.sharedJournal(waitingText(copy), copy.problem);
        });
}

void JournalUpkeep::settle(const PrintOutcome& ended)
{
    offThread(
        this, [ended] { return settleQueuedJob(ended); },
        [](JournalUpkeep& upkeep, const QStringList& lines) {
            if (!lines.isEmpty()) emit upkeep.notes(lines);
            // A settled entry waits for its copy again.
            upkeep.copyToServer();
        });
}
