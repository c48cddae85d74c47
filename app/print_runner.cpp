#include "print_runner.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

PrintRunner::PrintRunner(QObject* parent) : QObject(parent) {}

PrintRunner::Refusal PrintRunner::refusal(Trigger trigger) const
{
    // A second trigger right after the first is a double-click, whether or
    // not the first print is still on its way.
    if (trigger == Trigger::Direct && sinceStart_.isValid() && sinceStart_.elapsed() < RepeatGuardMs)
        return Refusal::Repeated;
    return running_ ? Refusal::Running : Refusal::None;
}

int PrintRunner::msUntilNoRepeat() const
{
    return sinceStart_.isValid() ? std::max<int>(0, RepeatGuardMs - int(sinceStart_.elapsed())) : 0;
}

PrintRunner::Refusal PrintRunner::start(Work work, Done done, Trigger trigger)
{
    if (const Refusal refused = refusal(trigger); refused != Refusal::None) return refused;
    running_ = true;
    sinceStart_.start();
    QPointer<PrintRunner> self(this);
    // Back on the window's thread; the runner may be gone by then.
    auto onWindowThread = [self](std::function<void(PrintRunner&)> call) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, call = std::move(call)] {
            if (self) call(*self);
        });
    };
    QThread* thread = QThread::create([work = std::move(work), done = std::move(done), onWindowThread] {
        auto progress = [onWindowThread](const QString& words) {
            onWindowThread([words](PrintRunner& runner) { emit runner.progress(words); });
        };
        SendResult result;
        try {
            result = work(progress);
        } catch (const std::exception& e) {
            // A thread must not end in an exception; the sends turn their own
            // failures into outcomes, this is the last guard.
            result.outcome = failedOutcome(OutcomeKind::NotPrinted, QString(), QString::fromLocal8Bit(e.what()));
        }
        onWindowThread([result, done](PrintRunner& runner) {
            runner.running_ = false;
            // "Cetak" answers again before DONE shows a failure's message box.
            emit runner.finished(result.outcome);
            if (done) done(result);
        });
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    emit started();
    return Refusal::None;
}

QString afterRefusal(const QString& shown, PrintRunner::Refusal refusal)
{
    static const QString ignored = QStringLiteral(" (klik kedua diabaikan)");
    switch (refusal) {
    case PrintRunner::Refusal::Running: return QStringLiteral("Struk sebelumnya masih dikirim; tunggu sebentar");
    case PrintRunner::Refusal::Repeated:
        if (shown.isEmpty()) return QStringLiteral("Klik kedua diabaikan");
        return shown.endsWith(ignored) ? shown : shown + ignored;
    case PrintRunner::Refusal::None: break;
    }
    return shown;
}
