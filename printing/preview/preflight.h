// Preflight: what a receipt will do on paper that the cashier should know
// before printing it. A pure function over the receipt; the Pratinjau window's
// list and "tolvane-cli check" show the same words.
#pragma once

#include "escpos/receipt.h"

#include <QString>
#include <vector>

// The panel of a warning about the whole receipt (empty, or how it ends),
// listed after every panel.
inline constexpr int ReceiptEndPanel = -1;

struct PreflightWarning {
    int panel = 0;  // 1..15; 0 for the logo printed ahead of the panels; ReceiptEndPanel for the whole receipt
    int line = 0;   // 1-based line of the panel's memo; 0 for the logo, a whole panel or the receipt
    QString text;   // Indonesian: what is wrong and what the printer will do
    bool operator==(const PreflightWarning&) const = default;
};

// The logo printed is no longer the one the printer keeps: its bit image goes
// out again.
inline const QString StoredLogoChangedWarning =
    QStringLiteral("logo di printer sudah berbeda; simpan ulang lewat Seting → Printer");

// Without a cut or a feed, the last lines stay between the print head and
// the tear bar.
inline const QString NoEndFeedWarning = QStringLiteral(
    "struk berakhir tanpa potong dan tanpa umpan; baris terakhir tertahan di printer (Seting → Printer: Umpan kertas)");

inline const QString HiddenPanelWarning =
    QStringLiteral("berisi teks tetapi tidak dicetak (panel disembunyikan)");

// Every warning of the receipt, panel by panel and line by line, the logo first;
// an empty receipt ("struk kosong": no text, logo or picture), panels
// whose text is hidden and a receipt that ends without cut or feed last.
// Reads picture files' headers to know their size.
std::vector<PreflightWarning> preflightWarnings(const Receipt& receipt);

// "panel N, baris M: text", "panel N text", "logo: text", or the text alone
// for the whole receipt.
QString warningLine(const PreflightWarning& warning);
