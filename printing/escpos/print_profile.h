// What a receipt's bytes depend on besides the panels: the paper the printer
// holds, the character table it prints text with, and whether it takes QR
// codes as its own command or as a picture. The defaults are a printer nobody
// has set up, and give the plain bytes of a receipt without a QR tag.
#pragma once

#include "escpos/paper.h"

enum class CodePage {
    Utf8AsIs,  // "UTF-8 apa adanya": text bytes go out unchanged
    Cp437,
    Cp858,
    Wpc1252,
};

struct PrintProfile {
    int paperDots = PaperDots58mm;
    CodePage codePage = CodePage::Utf8AsIs;
    bool qrAsImage = false;
    bool operator==(const PrintProfile&) const = default;
};
