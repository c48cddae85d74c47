#include "print_options.h"

namespace {

// Position of an item in SpacingMarks; the marks follow the SpacingItem order.
constexpr std::size_t markIndex(SpacingItem item) { return static_cast<std::size_t>(item); }

const QString CustomCaptionPrefix = QStringLiteral("Tentukan Sendiri = ");

}  // namespace

SpacingItem spacingFromMarks(const SpacingMarks& marks)
{
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) return static_cast<SpacingItem>(i);
    return SpacingItem::None;
}

SpacingMarks clickPreset(SpacingMarks marks, SpacingItem preset)
{
    if (preset == SpacingItem::Custom || preset == SpacingItem::None) return marks;  // not a preset
    const bool wasOn = marks[markIndex(preset)];
    marks.fill(false);
    marks[markIndex(preset)] = !wasOn;
    return marks;
}

std::int32_t parseCustomSpacing(const QString& text)
{
    return strictDecimal(text).value_or(0);  // the same strict form the print accepts
}

QString customSpacingCaption(std::int32_t value)
{
    return CustomCaptionPrefix + QString::number(value) + QStringLiteral("dot");
}

QString openedSpacingCaption(const QString& line) { return CustomCaptionPrefix + line; }

QString spacingLine(const LineSpacing& spacing)
{
    switch (spacing.item) {
    case SpacingItem::Dots0: return QStringLiteral("1");  // the 0-dot choice is stored as "1"
    case SpacingItem::Dots30: return QStringLiteral("30");
    case SpacingItem::Dots60: return QStringLiteral("60");
    case SpacingItem::Dots90: return QStringLiteral("90");
    case SpacingItem::Custom: return spacing.customText;
    case SpacingItem::None: break;
    }
    return QStringLiteral("60");
}

LineSpacing spacingFromLine(const QString& line)
{
    if (line == QLatin1String("1")) return {SpacingItem::Dots0, {}};
    if (line == QLatin1String("30")) return {SpacingItem::Dots30, {}};
    if (line == QLatin1String("60")) return {SpacingItem::Dots60, {}};
    if (line == QLatin1String("90")) return {SpacingItem::Dots90, {}};
    return {SpacingItem::Custom, line};
}
