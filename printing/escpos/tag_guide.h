// The tag guide a cashier reads, "Bantuan → Petunjuk Tag" and tolvane(1):
// every tag of the receipt-tag table, what it does and a one-line example.
#pragma once

#include <QString>
#include <vector>

struct TagGuideRow {
    QString tag;      // "[BOLD]", or "[QR] ... [ENDQR]" for a tag with its end
    QString meaning;  // Indonesian
    QString example;  // a panel line that uses it
};

std::vector<TagGuideRow> tagGuide();
