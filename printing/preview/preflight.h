// Preflight: what a receipt will do on paper that the cashier should know
// before printing it. A pure function over the job; the Pratinjau window's
// list and "tolvane-cli check" show the same words.
#pragma once

#include "escpos/receipt.h"

#include <QString>
#include <vector>

struct PreflightWarning {
    int panel = 0;  // 1..15; 0 for the logo printed ahead of the panels
    int line = 0;   // 1-based line of the panel's memo; 0 for the logo
    QString text;   // Indonesian: what is wrong and what the printer will do
    bool operator==(const PreflightWarning&) const = default;
};

// The logo printed is no longer the one the printer keeps: its bit image goes
// out again.
inline const QString StoredLogoChangedWarning =
    QStringLiteral("logo di printer sudah berbeda; simpan ulang lewat Seting → Printer");

// Every warning of the job, panel by panel and line by line, the logo first.
// Reads picture files' headers to know their size.
std::vector<PreflightWarning> preflightWarnings(const Receipt& job);

// "panel N, baris M: text", or "logo: text".
QString warningLine(const PreflightWarning& warning);
