// tolvane-cli: the printing and document logic without a window.
#include "cli_commands.h"

#include <QGuiApplication>
#include <iostream>

int main(int argc, char** argv)
{
    // Pictures are decoded through Qt's image plugins, which need an
    // application object; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    CliArgs args(argv + 1, argv + argc);
    return runCli(args, std::cout, std::cerr);
}
