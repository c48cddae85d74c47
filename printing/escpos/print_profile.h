// What a receipt's bytes depend on besides the panels: the paper the printer
// holds, the character table it prints text with, and whether it takes QR
// codes as its own command or as a picture. The defaults are a printer nobody
// has set up, and give the plain bytes of a receipt without a QR tag.
#pragma once

#include "escpos/paper.h"

#include <QSize>
#include <QString>

enum class CodePage {
    Utf8AsIs,  // "UTF-8 apa adanya": text bytes go out unchanged
    Cp437,
    Cp858,
    Wpc1252,
};

// The key code of the logo this program stores in a printer.
inline const QString StoredLogoKey = QStringLiteral("TL");

// The logo the printer keeps, as the program saved it after the cashier saw
// the test print: its key, the SHA-256 of the picture file, its size in dots
// and the file. Empty when the printer keeps none.
struct StoredLogo {
    QString key;
    QString hash;
    QSize size;
    QString path;
    // The printer at this address has since named itself otherwise than the
    // one the logo was stored in (its identity, asked by "Tes"): it may not
    // keep the logo.
    bool otherPrinter = false;
    bool operator==(const StoredLogo&) const = default;
};

// The cash drawer on the printer's drawer port.
enum class DrawerPin { None, Pin2, Pin5 };
inline constexpr int DefaultDrawerPulseMs = 100;
struct CashDrawer {
    DrawerPin pin = DrawerPin::None;
    int onMs = DefaultDrawerPulseMs;   // 2 to 510, in steps of 2
    int offMs = DefaultDrawerPulseMs;
    bool operator==(const CashDrawer&) const = default;
};

inline constexpr int MaxEndFeedLines = 10;

struct PrintProfile {
    int paperDots = PaperDots58mm;
    CodePage codePage = CodePage::Utf8AsIs;
    bool qrAsImage = false;
    int endFeedLines = 0;        // without auto-cut: lines fed after the last one
    bool logoCentred = false;    // the logo ahead of the panels in the middle
    CashDrawer drawer{};
    bool kickAfterReceipt = false;  // every receipt opens the drawer
    StoredLogo storedLogo{};
    bool operator==(const PrintProfile&) const = default;
};
