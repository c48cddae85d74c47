// tolvane-cli: the printing and document logic without a window.
#include "cli_commands.h"
#include "translations/indonesian.h"
#include "quiet_stderr.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

// The command line speaks to its caller in one line per error; the toolkit's
// own start-up notes (a missing runtime folder and the like) are not errors.
void quietToolkitMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) std::cerr << message.toStdString() << std::endl;
}

// Pictures are decoded through Qt's image plugins, which need an application
// object; only the preview draws text, which needs the GUI one (offscreen: no
// window is ever shown). Neither needs a display.
std::unique_ptr<QCoreApplication> makeApplication(const CliArgs& args, int& argc, char** argv)
{
    if (!args.empty() && args[0] == "preview") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

// Our lines for the caller's standard error: kept while the toolkit runs, and
// passed on when a command flushes them (a print's outcome, before a copy to
// the shared journal that may take seconds) and at the end.
class CallerLines : public std::stringbuf {
protected:
    int sync() override
    {
        writeToCaller(view());
        str({});
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(quietToolkitMessages);
    const CliArgs args(argv + 1, argv + argc);
    CallerLines lines;
    std::ostream err(&lines);
    int code = 0;
    {
        const QuietStandardError quiet;
        const auto app = makeApplication(args, argc, argv);
        useIndonesian();
        code = runCli(args, std::cout, err);
    }
    err.flush();
    return code;
}
