// Start-up: the application title, the main window, then the
// event loop, which shows the main window (its first show prepares an empty
// receipt) and ends when the main window has closed.
#include "dialogs.h"
#include "translations/indonesian.h"
#include "startup.h"
#include "version.h"

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <system_error>
#include <thread>

int main(int argc, char** argv)
{
    // Answered before any window or display is needed (the desktop launcher's
    // check, packaging scripts).
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Tolvane %s\n", TolvaneVersion);
        return 0;
    }

    QApplication::setApplicationDisplayName(QStringLiteral("ZQK ") + QLatin1String(TolvaneVersion));
    // The first window needs fontconfig's configuration and font caches,
    // about 10 ms of reading: it is read on a second core while the
    // application connects to the display, and ready before any widget asks.
    // The application sets the user's locale as it starts; set first, it
    // never changes while fontconfig reads it.
    std::setlocale(LC_ALL, "");
    std::jthread fontSetUp;
    try {
        fontSetUp = std::jthread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: the toolkit reads it itself when first asked.
    }
    QApplication app(argc, argv);
    if (fontSetUp.joinable()) fontSetUp.join();
    useIndonesian();
    QApplication::setApplicationVersion(QLatin1String(TolvaneVersion));
    QApplication::setDesktopFileName(QStringLiteral("tolvane"));

    const TolvaneWindows windows = createWindows();
    // Cancel in an error box of the start-up ends the program before it shows.
    if (Dialogs::programEndRequested()) return 1;
    windows.FormMain->show();
    return app.exec();
}
