// A receipt document as the print command would print it: the panels that
// are printable, the document's options and the choices that live only in
// the running program (which panels are shown, the extra-panels window, the
// logo request, the small font).
#pragma once

#include "documents/document_files.h"
#include "documents/panel_numbers.h"
#include "escpos/receipt.h"

#include <QDateTime>
#include <QString>
#include <optional>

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
    QDateTime now;           // the moment of "[TANGGAL]" and "[JAM]"; invalid: when the job is made
};

// Shown when no usable logo is named or chosen.
inline const QString MissingLogoMessage = QStringLiteral("File logo tidak ada atau belum ditentukan");

// Only a regular file is a logo: a folder or a device would fail or hang the print.
bool isLogoFile(const QString& path);

// The picture a logo caption names: the caption with every "Logo=" removed;
// nullopt when the caption is exactly "Logo" (no logo chosen).
std::optional<QString> logoFromCaption(const QString& caption);
// The caption of a chosen logo picture, and of none.
QString logoCaption(const QString& picture);
inline const QString NoLogoCaption = QStringLiteral("Logo");

// "Cetak Data (RAW) dengan Logo" leaves its picture in the status lines
// ("ADDLOGO", then the path) until the print takes it.
QStringList pendingLogoLines(const QString& picture);
// The picture of a pending logo request in STATUS; nullopt without one.
std::optional<QString> pendingLogo(const QStringList& status);

// What "Siapkan Baru" leaves of CURRENT: every panel empty and unmarked, the
// 60-dot spacing and no logo; auto-cut stays as it was.
ReceiptDocument emptiedDocument(const ReceiptDocument& current);

// The document as a freshly started program holds it after opening it:
// panels whose file was missing (8 and 9) are empty.
ReceiptDocument freshlyOpened(const OpenedDocument& opened);

// The print job for the document: panels 1 to 3, the shown ones of 4 to 9,
// 10 to 15 while their window shows; spacing, auto-cut and logo from the
// document and the choices, the printer's profile from the choices; the
// fields of the panel text filled in. Throws
// TolvaneError when a logo is requested and the document names none or its
// picture is not a regular file (a folder or a device would fail or hang the
// print), naming it.
Receipt receiptOf(const ReceiptDocument& doc, const PrintChoices& choices);
