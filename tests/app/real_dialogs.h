// Drives the program's real dialogs, message boxes and menus while they are
// up: each modal dialog or popup menu that appears is handed, in order, to the
// next step of a script, which looks at it and answers it. A step must not
// block: whatever it opens inside the dialog it posts.
#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <deque>
#include <functional>

using DialogStep = std::function<void(QWidget*)>;

class DialogScript : public QObject {
public:
    explicit DialogScript(std::deque<DialogStep> steps, int limitMs = 60000)
        : steps_(std::move(steps)), limitMs_(limitMs)
    {
        connect(&timer_, &QTimer::timeout, this, &DialogScript::poll);
        timer_.start(20);
        clock_.start();
    }
    bool done() const { return steps_.empty(); }
    bool timedOut() const { return timedOut_; }

private:
    void poll()
    {
        if (steps_.empty()) return;
        if (clock_.elapsed() > limitMs_) {
            timedOut_ = true;
            steps_.clear();
            closeEverything();
            return;
        }
        QWidget* w = QApplication::activePopupWidget();
        if (!w) w = QApplication::activeModalWidget();
        if (!w || w == last_ || !w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed()) return;
        last_ = w;
        // TOLVANE_TRACE_DIALOGS=1 lists the dialogs as they come, to see where a script got stuck.
        if (qEnvironmentVariableIsSet("TOLVANE_TRACE_DIALOGS"))
            qInfo("dialog %s \"%s\"", w->metaObject()->className(), qPrintable(w->windowTitle()));
        const DialogStep step = steps_.front();
        steps_.pop_front();
        step(w);
    }
    static void closeEverything()
    {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    }

    std::deque<DialogStep> steps_;
    int limitMs_;
    QTimer timer_;
    QElapsedTimer clock_;
    QPointer<QWidget> last_;
    bool timedOut_ = false;
};

// Types PATH into a file dialog's name box and presses Enter, as a user would.
inline void typeFileName(QWidget* fileDialog, const QString& path)
{
    auto* name = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) qFatal("no file name box in %s", qPrintable(fileDialog->objectName()));
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
}

// Opens the context menu of WIDGET as a right click at its middle would.
inline void postContextMenu(QWidget* widget)
{
    const QPoint pos = widget->rect().center();
    QCoreApplication::postEvent(widget,
                                new QContextMenuEvent(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos)));
}
