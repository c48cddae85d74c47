// Writes the manual page IN to OUT with its line ".\" TABEL TAG" replaced by
// the tag guide, so that tolvane(1) lists the tags as "Petunjuk Tag" does.
#include "escpos/tag_guide.h"

#include <QFile>
#include <QTextStream>
#include <cstdio>

namespace {

// Text as roff prints it: a backslash doubled, no line starting a request.
QString roff(QString text) { return text.replace(QLatin1Char('\\'), QStringLiteral("\\e")); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "pakai: man_tag_guide IN OUT\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "man_tag_guide: %s atau %s tidak dapat dibuka\n", argv[1], argv[2]);
        return 1;
    }
    QString guide;
    for (const TagGuideRow& row : tagGuide())
        guide += QStringLiteral(".TP\n.B \\&%1\n%2.\n.br\nContoh: \\f(CR\\&%3\\fR\n")
                     .arg(roff(row.tag), roff(row.meaning), roff(row.example));
    QString page = QString::fromUtf8(in.readAll());
    page.replace(QStringLiteral(".\\\" TABEL TAG\n"), guide);
    out.write(page.toUtf8());
    return out.error() == QFileDevice::NoError ? 0 : 1;
}
