// Qt's own floor for the start-up benchmark: a main window with a title and
// nothing else, started and shown the way tolvane is.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tolvane"));
    window.show();
    return app.exec();
}
