#include "escpos/paper.h"

#include <QStringList>

std::optional<Paper> paperOfDots(int dots)
{
    for (const Paper& paper : Papers)
        if (paper.dots == dots) return paper;
    return std::nullopt;
}

std::optional<Paper> paperOfMillimetres(int millimetres)
{
    for (const Paper& paper : Papers)
        if (paper.millimetres == millimetres) return paper;
    return std::nullopt;
}

QString paperLabel(const Paper& paper)
{
    return QStringLiteral("%1 mm (%2 titik)").arg(paper.millimetres).arg(paper.dots);
}

QString paperMillimetresList(const QString& separator)
{
    QStringList all;
    for (const Paper& paper : Papers) all << QString::number(paper.millimetres);
    return all.join(separator);
}

QString paperDotsList(const QString& separator)
{
    QStringList all;
    for (const Paper& paper : Papers) all << QString::number(paper.dots);
    return all.join(separator);
}
