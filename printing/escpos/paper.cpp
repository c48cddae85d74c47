/*
 * Looks papers up and names them from the Papers table. Each search returns the first row whose
 * width matches, and both name lists keep the table's order.
 */
#include "escpos/paper.h"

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
    // Millimetres come first, then dots, as in "80 mm (576 titik)".
    return QStringLiteral("%1 mm (%2 titik)").arg(paper.millimetres).arg(paper.dots);
}

QStringList paperMillimetreNames()
{
    QStringList all;
    for (const Paper& paper : Papers) all << QString::number(paper.millimetres);
    return all;
}

QStringList paperDotNames()
{
    QStringList all;
    for (const Paper& paper : Papers) all << QString::number(paper.dots);
    return all;
}
