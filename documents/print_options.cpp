#include "documents/print_options.h"

namespace {

// Position of an item in SpacingMarks; the marks follow the SpacingChoice order.
constexpr std::size_t markIndex(SpacingChoice item) { return static_cast<std::size_t>(item); }

const QString CustomCaptionPrefix = QStringLiteral("Tentukan Sendiri = ");

}  // namespace

SpacingChoice spacingFromMarks(const SpacingMarks& marks)
{
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) return static_cast<SpacingChoice>(i);
    return SpacingChoice::None;
}

SpacingMarks marksOf(SpacingChoice item)
{
    SpacingMarks marks{};
    if (item != SpacingChoice::None) marks[markIndex(item)] = true;
    return marks;
}

// A click on a marked preset clears every mark, the custom mark included. A click on an unmarked
// preset leaves only that preset marked: {0,1,0,0,1} clicked on Dots90 gives {0,0,0,1,0}.
SpacingMarks clickPreset(SpacingMarks marks, SpacingChoice preset)
{
    if (preset == SpacingChoice::Custom || preset == SpacingChoice::None) return marks;  // not a preset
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

// Custom text is stored verbatim, but spacingFromLine reads 30, 60 or 90 back as the preset, so a
// custom 60 reopens as Dots60.
QString spacingLine(const LineSpacing& spacing)
{
    switch (spacing.item) {
    case SpacingChoice::Dots0: return QStringLiteral("1");  // the 0-dot choice is stored as "1"
    case SpacingChoice::Dots30: return QStringLiteral("30");
    case SpacingChoice::Dots60: return QStringLiteral("60");
    case SpacingChoice::Dots90: return QStringLiteral("90");
    case SpacingChoice::Custom: return spacing.customValue;
    case SpacingChoice::None: break;
    }
    return QStringLiteral("60");
}

LineSpacing spacingFromLine(const QString& line)
{
    if (line == QLatin1String("1")) return {SpacingChoice::Dots0, {}};
    if (line == QLatin1String("30")) return {SpacingChoice::Dots30, {}};
    if (line == QLatin1String("60")) return {SpacingChoice::Dots60, {}};
    if (line == QLatin1String("90")) return {SpacingChoice::Dots90, {}};
    return {SpacingChoice::Custom, line};
}
