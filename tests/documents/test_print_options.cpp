// The rules of the "Seting" menu: preset toggles, the custom value and how a
// spacing choice travels through line 46 of a document.
#include "documents/print_options.h"

#include <gtest/gtest.h>

namespace {

// The five marks are, in order: 0 dot, 30, 60, 90 and the custom value, as the cases below show
// when one click marks a single slot.
constexpr SpacingMarks NoMarks{false, false, false, false, false};
constexpr SpacingMarks Only60{false, false, true, false, false};
constexpr SpacingMarks OnlyCustom{false, false, false, false, true};

}  // namespace

TEST(SpacingPresets, ClickTurnsOthersOffAndTogglesItself)
{
    struct Case {
        const char* name;
        SpacingMarks before;
        SpacingChoice clicked;
        SpacingMarks after;
    };
    const Case cases[] = {
        {"another preset replaces 60", Only60, SpacingChoice::Dots30, {false, true, false, false, false}},
        {"the marked preset again leaves none", Only60, SpacingChoice::Dots60, NoMarks},
        {"a preset after a custom value", OnlyCustom, SpacingChoice::Dots90, {false, false, false, true, false}},
        {"from nothing marked", NoMarks, SpacingChoice::Dots0, {true, false, false, false, false}},
    };
    // Clicking a preset clears every other mark, the custom one included. Clicking the preset that
    // is already marked clears it too, leaving nothing marked.
    for (const Case& c : cases) EXPECT_EQ(clickPreset(c.before, c.clicked), c.after) << c.name;
}

TEST(SpacingPresets, ThirtyTwiceFallsBackToTheDefault)
{
    // The first click replaces 60 with 30 and the second clears 30. With nothing marked the choice
    // is None, and the stored line falls back to "60".
    const SpacingMarks twice = clickPreset(clickPreset(Only60, SpacingChoice::Dots30), SpacingChoice::Dots30);
    EXPECT_EQ(twice, NoMarks);
    EXPECT_EQ(spacingFromMarks(twice), SpacingChoice::None);
    EXPECT_EQ(spacingLine({spacingFromMarks(twice), {}}), "60");
}

TEST(SpacingPresets, FirstMarkedItemWins)
{
    // With both 30 and custom marked, the earlier slot decides.
    EXPECT_EQ(spacingFromMarks({false, true, false, false, true}), SpacingChoice::Dots30);
    EXPECT_EQ(spacingFromMarks(OnlyCustom), SpacingChoice::Custom);
}

TEST(CustomSpacing, ParsesSigned32BitOrGivesZero)
{
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // Only an optional sign followed by decimal digits within the signed 32-bit range parses.
    // Spaces, decimals, hex, trailing letters and values one past either end all give 0. The
    // lowest value is written as -2147483647 - 1 because 2147483648 is not an int literal.
    const Case cases[] = {
        {"24", 24},          {"007", 7},           {"-5", -5},         {"300", 300},
        {"abc", 0},          {"", 0},              {"12abc", 0},       {"1.5", 0},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"+5", 5},           {" 12", 0},           {"12 ", 0},
        {"2147483648", 0},   {"-2147483649", 0},   {"99999999999", 0}, {"0x10", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(parseCustomSpacing(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';
}

TEST(CustomSpacing, CaptionsOfTheCommandAndOfAnOpenedDocument)
{
    // The command caption appends "dot" to the parsed number, so unparsable text shows as 0dot.
    // The caption of an opened document shows the stored text verbatim, spaces and letters
    // included, without "dot".
    EXPECT_EQ(customSpacingCaption(24), "Tentukan Sendiri = 24dot");
    EXPECT_EQ(customSpacingCaption(parseCustomSpacing(QStringLiteral("abc"))), "Tentukan Sendiri = 0dot");
    EXPECT_EQ(customSpacingCaption(-5), "Tentukan Sendiri = -5dot");
    EXPECT_EQ(openedSpacingCaption(QStringLiteral("24")), "Tentukan Sendiri = 24");
    EXPECT_EQ(openedSpacingCaption(QStringLiteral(" 7x")), "Tentukan Sendiri =  7x");
}

TEST(SpacingLine, StoredCodesAndWhatTheyReopenAs)
{
    struct Case {
        const char* name;
        LineSpacing saved;
        const char* line;
        LineSpacing reopened;
    };
    // Saving writes 0 dot as "1" and no mark as "60". Reopening maps only the exact texts "1",
    // "30", "60" and "90" back to presets, so a custom 30 or 1 reopens as a preset while a custom
    // 0 stays custom.
    const Case cases[] = {
        {"0 dot is stored as 1", {SpacingChoice::Dots0, {}}, "1", {SpacingChoice::Dots0, {}}},
        {"30", {SpacingChoice::Dots30, {}}, "30", {SpacingChoice::Dots30, {}}},
        {"60", {SpacingChoice::Dots60, {}}, "60", {SpacingChoice::Dots60, {}}},
        {"90", {SpacingChoice::Dots90, {}}, "90", {SpacingChoice::Dots90, {}}},
        {"nothing marked saves 60", {SpacingChoice::None, {}}, "60", {SpacingChoice::Dots60, {}}},
        {"custom text unchanged", {SpacingChoice::Custom, QStringLiteral("24")}, "24", {SpacingChoice::Custom, QStringLiteral("24")}},
        {"custom 0 stays custom", {SpacingChoice::Custom, QStringLiteral("0")}, "0", {SpacingChoice::Custom, QStringLiteral("0")}},
        {"custom 30 reopens as the preset", {SpacingChoice::Custom, QStringLiteral("30")}, "30", {SpacingChoice::Dots30, {}}},
        {"custom 1 reopens as 0 dot", {SpacingChoice::Custom, QStringLiteral("1")}, "1", {SpacingChoice::Dots0, {}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spacingLine(c.saved), c.line) << c.name;
        EXPECT_EQ(spacingFromLine(QString::fromUtf8(c.line)), c.reopened) << c.name;
    }
}

TEST(SpacingLine, OnlyExactCodesArePresets)
{
    // A trailing or leading space, a leading zero, the letter O in place of a zero and an empty
    // line each stay custom text exactly as given.
    for (const char* line : {"30 ", " 60", "060", "9O", ""})
        EXPECT_EQ(spacingFromLine(QString::fromUtf8(line)), (LineSpacing{SpacingChoice::Custom, QString::fromUtf8(line)}))
            << '"' << line << '"';
}
