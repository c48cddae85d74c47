// Qt's own floor for the start-up benchmark, started and shown the way
// tolvane is: a main window with a title and nothing else; or, with
// "--words", a main window that also shows words (a menu bar and a label),
// which costs the font set-up and the menu bar's icons that any window with
// text pays.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <cstring>

int main(int argc, char** argv)
{
    const bool words = argc > 1 && std::strcmp(argv[1], "--words") == 0;
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tolvane"));
    if (words) {
        window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Keluar"));
        window.setCentralWidget(new QLabel(QStringLiteral("Struk"), &window));
    }
    window.show();
    return app.exec();
}
