#include "print_status_bar.h"

#include "tolvane_error.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QPointer>
#include <QThreadPool>

PrintStatusBar::PrintStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
    setSizeGripEnabled(false);
    LabelHasil = new QLabel(this);
    LabelHasil->setObjectName(QStringLiteral("LabelHasil"));
    // A long message is cut off at the window's edge, never widens the window;
    // the whole text shows as the tip.
    LabelHasil->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A permanent widget: the menus' status tips never wipe the outcome out.
    addPermanentWidget(LabelHasil, 1);
    LabelServer = new QLabel(this);
    LabelServer->setObjectName(QStringLiteral("LabelServer"));
    LabelServer->hide();
    LabelServer->setContentsMargins(0, 0, LabelServer->fontMetrics().averageCharWidth(), 0);  // clear of the window's edge
    addPermanentWidget(LabelServer);
    BatalkanStruk = new QPushButton(QStringLiteral("Batalkan struk"), this);
    BatalkanStruk->setObjectName(QStringLiteral("BatalkanStruk"));
    BatalkanStruk->hide();
    addPermanentWidget(BatalkanStruk);
    connect(BatalkanStruk, &QPushButton::clicked, this, &PrintStatusBar::cancelJob);
    timer_.setInterval(LookIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &PrintStatusBar::look);
}

void PrintStatusBar::showSharedJournal(const QString& text, const QString& why)
{
    LabelServer->setText(text);
    LabelServer->setToolTip(why);
    LabelServer->setVisible(!text.isEmpty());
}

QString PrintStatusBar::text() const { return LabelHasil->text(); }

void PrintStatusBar::showText(const QString& text)
{
    timer_.stop();
    BatalkanStruk->hide();
    follower_.reset();
    waiting_ = false;
    cancelFailed_.clear();
    setLabel(text);
}

void PrintStatusBar::showRefusal(PrintRunner::Refusal refusal)
{
    const QString after = afterRefusal(shown_, refusal);
    if (refusal == PrintRunner::Refusal::Repeated) setLabel(after);
    else showText(after);
}

std::optional<PrintOutcome> PrintStatusBar::waitingJob() const
{
    if (!follower_ || !waiting_) return std::nullopt;
    return follower_->queued();
}

void PrintStatusBar::setJournalNotes(const QStringList& notes) { journalNotes_ = notes.join(QStringLiteral("; ")); }

void PrintStatusBar::setLabel(const QString& text)
{
    shown_ = text;
    const QString shown = journalNotes_.isEmpty() ? text : text + QStringLiteral(" — ") + journalNotes_;
    LabelHasil->setText(shown);
    LabelHasil->setToolTip(shown);
}

void PrintStatusBar::showOutcome(const PrintOutcome& outcome, const QString& note)
{
    showText(note.isEmpty() ? outcome.statusLine() : outcome.statusLine() + QStringLiteral(" — ") + note);
    if (!outcome.sentWhole() || outcome.sent.jobId == 0) return;  // nothing waits in a queue
    follower_ = std::make_shared<JobFollower>(outcome);
    timer_.start();
}

void PrintStatusBar::look()
{
    if (looking_ || !follower_) return;
    looking_ = true;
    QPointer<PrintStatusBar> self(this);
    QThreadPool::globalInstance()->start([self, follower = follower_] {
        JobProgress progress;
        try {
            progress = follower->poll();
        } catch (const TolvaneError& e) {
            progress.words = e.message();
        } catch (const std::bad_alloc& e) {
            progress.words = outOfMemoryMessage(e);
        } catch (const std::exception& e) {
            progress.words = QString::fromLocal8Bit(e.what());
        }
        // Back on the window's thread; the bar may be gone by then.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, follower, progress] {
            if (self) self->looked(follower, progress);
        });
    });
}

void PrintStatusBar::looked(const std::shared_ptr<JobFollower>& follower, const JobProgress& progress)
{
    looking_ = false;
    if (follower != follower_) return;  // a newer print is shown now
    if (progress.ended) {
        showText(progress.ended->statusLine());
        emit jobEnded(*progress.ended);
        return;
    }
    // The time changes only with the words, so the line says since when.
    const QString words = cancelFailed_.isEmpty() || progress.words.isEmpty()
                              ? progress.words
                              : cancelFailed_ + QStringLiteral(" — ") + progress.words;
    if (!words.isEmpty() && !text().endsWith(words))
        setLabel(QTime::currentTime().toString(QStringLiteral("HH:mm:ss ")) + words);
    waiting_ = progress.outcome == JobState::WaitingForDevice;
    BatalkanStruk->setVisible(waiting_);
}

void PrintStatusBar::cancelJob()
{
    if (!follower_) return;
    BatalkanStruk->hide();
    waiting_ = false;
    // Cancelled off the window's thread; the look that follows reports it.
    // A cancel the scheduler did not take is said until the job ends: the
    // receipt may still print.
    QPointer<PrintStatusBar> self(this);
    QThreadPool::globalInstance()->start([self, follower = follower_] {
        try {
            follower->cancel();
        } catch (const TolvaneError& e) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, follower, words = follower->cancelFailedWords(e.message())] {
                if (!self || follower != self->follower_) return;
                self->cancelFailed_ = words;
                self->setLabel(QTime::currentTime().toString(QStringLiteral("HH:mm:ss ")) + words);
            });
        }
    });
}
