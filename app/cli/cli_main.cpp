// tolvane-cli: the printing and document logic without a window.
#include "cli_commands.h"
#include "indonesian.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <iostream>
#include <memory>

namespace {

// The command line speaks to its caller in one line per error; the toolkit's
// own start-up notes (a missing runtime folder and the like) are not errors.
void quietToolkitMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) std::cerr << message.toStdString() << std::endl;
}

}  // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(quietToolkitMessages);
    CliArgs args(argv + 1, argv + argc);
    // Pictures are decoded through Qt's image plugins, which need an
    // application object; only the preview draws text, which needs the GUI
    // one (offscreen: no window is ever shown).
    std::unique_ptr<QCoreApplication> app;
    if (!args.empty() && args[0] == "preview") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    useIndonesian();
    return runCli(args, std::cout, std::cerr);
}
