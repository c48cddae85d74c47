/*
 * Creates a receipt panel's widgets and wires them together: a borderless frame, a horizontal
 * layout, a fixed-pitch memo and a fixed-width strip. The strip holds check boxes placed by
 * absolute geometry and a large number label. buildReceiptPanel returns the widgets as plain
 * pointers, all owned by the container through Qt parenting. The other functions read and write
 * only those widgets: style flags go to and from the check boxes, and text goes to and from the
 * memo, with line breaks converted each way.
 */
#include "receipt_panel.h"

#include "documents/text_file.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <algorithm>

namespace {

// The strip's fixed width. Check box and label geometries are placed inside it, and the number
// label is clamped to it.
constexpr int StripWidth = 145;
constexpr int BorderWidth = 2;

QFont memoFont()
{
    QFont font(QStringLiteral("Lucida Console"));
    // Where Lucida Console is missing the system's fixed-pitch font stands in.
    font.setFamilies({QStringLiteral("Lucida Console"), QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    return font;
}

QCheckBox* styleBox(QWidget* strip, const QString& name, const QString& caption, QRect geometry)
{
    auto* box = new QCheckBox(caption, strip);
    box->setObjectName(name);
    // The design's place; wide enough for the caption in the desktop's font.
    geometry.setWidth(std::max(geometry.width(), box->sizeHint().width()));
    box->setGeometry(geometry);
    return box;
}

}  // namespace

ReceiptPanel buildReceiptPanel(QWidget* parent, const ReceiptPanelNames& names)
{
    const QString n = QString::number(names.number);
    ReceiptPanel p;
    p.container = new QFrame(parent);
    p.container->setObjectName(QStringLiteral("Panel") + n);
    // No bevel: the border is empty space around the memo and the strip.
    p.container->setFrameShape(QFrame::NoFrame);
    p.container->setMinimumHeight(1);  // the window sets the height, not the contents

    p.memo = new QPlainTextEdit(p.container);
    p.memo->setObjectName(QStringLiteral("Memo") + n);
    p.memo->setFont(memoFont());
    p.memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    p.memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    p.memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    p.memo->setTabChangesFocus(true);
    // Horizontally it takes all width the strip leaves. Vertically its size hint is ignored, so
    // the memo never pushes the window taller.
    p.memo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    p.memo->setMinimumSize(1, 1);

    p.strip = new QWidget(p.container);
    p.strip->setObjectName(names.stripName);
    p.strip->setFixedWidth(StripWidth);
    p.strip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    // Rectangles are x, y, width, height inside the strip. Only the widths may grow in styleBox,
    // so the design's positions stay as they are.
    p.tebal = styleBox(p.strip, QStringLiteral("cbxTebal") + n, QStringLiteral("Tebal"), {8, 0, 49, 19});
    p.garisBawah = styleBox(p.strip, QStringLiteral("cbxGarisBawah") + n, QStringLiteral("Garis Bawah"), {8, 16, 84, 19});
    p.tinggi = styleBox(p.strip, QStringLiteral("cbxTinggi") + n, QStringLiteral("Tinggi"), {8, 32, 54, 19});
    p.gemuk = styleBox(p.strip, QStringLiteral("cbxGemuk") + n, QStringLiteral("Gemuk"), {8, 48, 58, 19});
    p.tengah = styleBox(p.strip, QStringLiteral("cbxTengah") + n, QStringLiteral("Tengah"), {72, 49, 60, 19});

    p.number = new QLabel(n, p.strip);
    p.number->setObjectName(names.labelName);
    QFont big = p.number->font();
    big.setPixelSize(24);
    p.number->setFont(big);
    // The design's place, widened for two digits in the desktop's font and
    // kept inside the strip, so that "10" ... "15" show whole.
    const int width = std::max(names.labelWidth, p.number->sizeHint().width());
    // Example: labelPos.x 130 with width 30 gives min(130, 145 − 30) = 115, so the label ends at
    // the strip's edge instead of being clipped.
    const int left = std::min(names.labelPos.x(), StripWidth - width);
    p.number->setGeometry(left, names.labelPos.y(), width, 32);

    auto* row = new QHBoxLayout(p.container);
    row->setContentsMargins(BorderWidth, BorderWidth, BorderWidth, BorderWidth);
    row->setSpacing(0);
    row->addWidget(p.memo, 1);
    row->addWidget(p.strip);
    return p;
}

QWidget* chainPanelFocus(const ReceiptPanel& panel, QWidget* previous, QWidget* beforeTengah)
{
    // beforeTengah sits between Gemuk and Tengah, so another control can be put into the tab
    // chain.
    QWidget* chain[] = {panel.memo, panel.tebal, panel.garisBawah, panel.tinggi, panel.gemuk, beforeTengah, panel.tengah};
    for (QWidget* w : chain) {
        // Null entries, such as the default beforeTengah, are skipped without breaking the chain.
        if (!w) continue;
        // With no PREVIOUS the memo just starts the chain, with nothing before it.
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
    return previous;
}

StyleFlags panelFlags(const ReceiptPanel& panel)
{
    return {panel.tebal->isChecked(), panel.garisBawah->isChecked(), panel.tinggi->isChecked(),
            panel.gemuk->isChecked(), panel.tengah->isChecked()};
}

void setPanelFlags(const ReceiptPanel& panel, const StyleFlags& flags)
{
    panel.tebal->setChecked(flags.tebal);
    panel.garisBawah->setChecked(flags.garisBawah);
    panel.tinggi->setChecked(flags.tinggi);
    panel.gemuk->setChecked(flags.gemuk);
    panel.tengah->setChecked(flags.tengah);
}

QString panelText(const ReceiptPanel& panel)
{
    // Converts the memo's LF line breaks to CR LF, so what gets saved matches the panel-file form.
    return withCrLf(panel.memo->toPlainText());
}

void setPanelText(const ReceiptPanel& panel, const QString& text)
{
    panel.memo->setPlainText(panelLines(text).join(QLatin1Char('\n')));
}
