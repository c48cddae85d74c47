// Pure rules of the "Seting" menu: the line-spacing presets toggle, the
// custom value, and how a spacing choice is stored in a receipt document.
#pragma once

#include "escpos/panel_composer.h"

#include <QString>
#include <array>
#include <cstdint>

// Marks of MenuBarisSpasi0, 30, 60, 90 and MenuBarisSpasiSendiri, in that order.
using SpacingMarks = std::array<bool, 5>;

// The print's choice from the marks: the first marked item, None when none is.
SpacingChoice spacingFromMarks(const SpacingMarks& marks);

// Only ITEM marked; nothing for None.
SpacingMarks marksOf(SpacingChoice item);

// A preset click: the other four marks off, the clicked one turned over.
SpacingMarks clickPreset(SpacingMarks marks, SpacingChoice preset);

// Text typed in "Atur Spasi Baris" as a signed 32-bit value; anything that is
// not a valid integer (empty included) is 0.
std::int32_t parseCustomSpacing(const QString& text);

// Caption set by the custom-spacing command: "Tentukan Sendiri = 24dot".
QString customSpacingCaption(std::int32_t value);
// Caption set when a document brings a custom value: "Tentukan Sendiri = 24".
QString openedSpacingCaption(const QString& line);

// Line 46 of a settings file for the choice ("1", "30", "60", "90", the custom
// text, "60" when none is marked) and back ("1" → Dots0; other text → Custom).
QString spacingLine(const LineSpacing& spacing);
LineSpacing spacingFromLine(const QString& line);
