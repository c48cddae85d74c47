// A receipt document as the print command would print it: the panels that
// are printable, the document's options and the choices that live only in
// the running program (which panels are shown, the extra-panels window, the
// logo request, the small font).
#pragma once

#include "document_files.h"
#include "receipt_job.h"

#include <QString>
#include <array>
#include <optional>

// Whether panels 4 to 9 are shown; after start-up 4 and 5 are, 6 to 9 not.
using ShownPanels = std::array<bool, 6>;
inline constexpr ShownPanels PanelsShownAtStart{true, true, false, false, false, false};

enum class LogoRequest {
    None,      // "Cetak Data (RAW)"
    Document,  // "Cetak Data (RAW) dengan Logo" with the logo the caption names
    File,      // the same command with a picture chosen in the dialog
};

struct PrintChoices {
    ShownPanels shownPanels = PanelsShownAtStart;
    bool extraPanelsShown = false;  // panels 10 to 15 print only while their window shows
    LogoRequest logo = LogoRequest::None;
    QString logoFile;  // the chosen picture, for LogoRequest::File
    bool smallFont = false;
    PrintProfile profile{};  // the printer's settings
};

// The picture a logo caption names: the caption with every "Logo=" removed;
// nullopt when the caption is exactly "Logo" (no logo chosen).
std::optional<QString> logoFromCaption(const QString& caption);

// The document as a freshly started program holds it after opening it:
// panels whose file was missing (8 and 9) are empty.
ReceiptDocument freshlyOpened(const OpenedDocument& opened);

// The print job for the document: panels 1 to 3, the shown ones of 4 to 9,
// 10 to 15 while their window shows; spacing, auto-cut and logo from the
// document and the choices, the printer's profile from the choices. Throws
// TolvaneError when a logo is requested and the document names none or its
// picture file does not exist, naming it.
ReceiptJob documentJob(const ReceiptDocument& doc, const PrintChoices& choices);
