#include "translations/indonesian.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

void useIndonesian()
{
    QLocale::setDefault(QLocale(QLocale::Indonesian, QLocale::Indonesia));
    // Lives as long as the application; installed once.
    static QTranslator qtTexts;
    if (qtTexts.isEmpty() && qtTexts.load(QStringLiteral(":/translations/qt_id.qm")))
        QCoreApplication::installTranslator(&qtTexts);
}
