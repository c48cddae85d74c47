// The printer the main window prints to, shown as the caption of
// MenuPrinter ("Printer=NAME"). With no receipt printer chosen (line 19 of
// param.cfg empty) it is the system's default printer, looked up off the
// window's thread; a command asked for meanwhile runs once it is known.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QThread;

class CurrentPrinter : public QObject {
    Q_OBJECT
public:
    // CAPTION is MenuPrinter, the one place the name is kept.
    explicit CurrentPrinter(QAction* caption, QObject* parent = nullptr);
    ~CurrentPrinter() override;

    // The name without "Printer="; empty while none is known.
    QString name() const;
    // NAME chosen by the cashier (or read from param.cfg); an empty one
    // means the system's default, which is looked up.
    void choose(const QString& name);
    bool usingSystemDefault() const { return usingSystemDefault_; }
    bool lookingUp() const { return lookup_ != nullptr; }

    // True when the printer is known now; otherwise COMMAND runs once it is,
    // and false.
    bool knownOrLater(std::function<void()> command);

    // The status line's note while the system's default printer prints.
    static QString systemDefaultNote(const QString& printer);

signals:
    // The system's default printer answered: NAME (empty when there is none).
    void systemDefaultFound(const QString& name);

private:
    void setCaption(const QString& name);
    void lookUpSystemDefault();

    QAction* caption_;
    bool usingSystemDefault_ = false;
    QThread* lookup_ = nullptr;
    std::vector<std::function<void()>> waiting_;
};
