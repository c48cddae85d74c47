/*
 * Shows the tag guide as a read-only table with three columns (tag, meaning, example) under a
 * wrapped intro line. The table has one row for each entry that tagGuide() returns. The window is
 * then sized from the measured header, row and column sizes so the whole table is in view at once.
 */
#include "form_petunjuk_tag.h"

#include "escpos/tag_guide.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

TFormPetunjukTag::TFormPetunjukTag(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormPetunjukTag"));
    setWindowTitle(QStringLiteral("Petunjuk Tag"));
    auto* intro = new QLabel(QStringLiteral("Tag ditulis di dalam teks panel, huruf besar persis seperti di bawah ini."), this);
    intro->setWordWrap(true);

    const std::vector<TagGuideRow> rows = tagGuide();
    // The row count is fixed from the guide before filling, so every setItem below lands inside
    // the table.
    tblTag = new QTableWidget(int(rows.size()), 3, this);
    tblTag->setObjectName(QStringLiteral("tblTag"));
    tblTag->setHorizontalHeaderLabels({QStringLiteral("Tag"), QStringLiteral("Arti"), QStringLiteral("Contoh")});
    tblTag->verticalHeader()->hide();
    tblTag->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblTag->setWordWrap(false);
    for (int r = 0; r < int(rows.size()); ++r) {
        const TagGuideRow& row = rows[std::size_t(r)];
        int column = 0;
        // The column counter steps through the three fields in order: tag goes in column 0,
        // meaning in 1 and example in 2.
        for (const QString& text : {row.tag, row.meaning, row.example}) tblTag->setItem(r, column++, new QTableWidgetItem(text));
    }
    // The columns are fitted to their text before the widths are summed below, so the window width
    // follows the longest tag, meaning and example.
    tblTag->resizeColumnsToContents();
    tblTag->horizontalHeader()->setStretchLastSection(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(tblTag, 1);

    // Every row and column in view at once.
    int width = 2 * tblTag->frameWidth() + 24;
    for (int c = 0; c < tblTag->columnCount(); ++c) width += tblTag->columnWidth(c);
    // The height assumes every row is as tall as row 0. For example, a 25 high header, 10 rows of
    // 30, a frame of 1 and a 20 high intro give 25 + 300 + 2 + 20 + 40 = 387.
    const int height = tblTag->horizontalHeader()->height() + tblTag->rowCount() * tblTag->rowHeight(0)
                       + 2 * tblTag->frameWidth() + intro->sizeHint().height() + 40;
    resize(width, height);
}
