/*
 * Keeps the printer's name only in the caption of an action. When the chosen name is empty, it
 * fetches the system default on a worker thread. Commands queued through knownOrLater wait for
 * that thread. The finished handler, which runs on this object's thread, clears the lookup, fills
 * the caption unless a printer was chosen in the meantime, and then runs the queue.
 */
#include "current_printer.h"

#include "printers/printer_list.h"

#include <QAction>
#include <QThread>
#include <memory>

namespace {

const QString PrinterPrefix = QStringLiteral("Printer=");

}  // namespace

CurrentPrinter::CurrentPrinter(QAction* caption, QObject* parent) : QObject(parent), caption_(caption) {}

CurrentPrinter::~CurrentPrinter()
{
    if (lookup_) lookup_->wait();  // it answers within the list timeout
}

QString CurrentPrinter::name() const { return caption_->text().remove(PrinterPrefix); }

void CurrentPrinter::setCaption(const QString& name) { caption_->setText(PrinterPrefix + name); }

void CurrentPrinter::choose(const QString& name)
{
    setCaption(name);
    usingSystemDefault_ = name.isEmpty();
    // Choosing an empty name again while a lookup runs starts no second thread; the running one
    // answers.
    if (usingSystemDefault_ && !lookup_) lookUpSystemDefault();
}

QString CurrentPrinter::systemDefaultNote(const QString& printer)
{
    return QStringLiteral("Printer struk belum dipilih; memakai printer bawaan sistem: %1 (Seting → Printer)").arg(printer);
}

bool CurrentPrinter::knownOrLater(std::function<void()> command)
{
    if (!lookup_) return true;
    waiting_.push_back(std::move(command));
    return false;
}

void CurrentPrinter::lookUpSystemDefault()
{
    // The shared string lets the worker write the answer and the finished handler read it, each
    // through its own copy of the pointer.
    auto answer = std::make_shared<QString>();
    lookup_ = QThread::create([answer] { *answer = defaultCupsQueue(); });
    lookup_->setParent(this);
    connect(lookup_, &QThread::finished, this, [this, answer] {
        lookup_->deleteLater();
        lookup_ = nullptr;
        // A printer chosen in the meantime stays.
        if (name().isEmpty()) {
            setCaption(*answer);
            emit systemDefaultFound(*answer);
        }
        // The queue is swapped out before the commands run, so any command queued while they run
        // lands in a fresh list.
        for (const auto& command : std::exchange(waiting_, {})) command();
    });
    lookup_->start();
}
