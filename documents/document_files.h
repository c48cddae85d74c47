// Receipt documents: a family of seventeen plain-text files named after the
// chosen file N: N itself (a copy of panel 1), N.1 … N.15 (panel texts) and
// N.0 (78 lines of flags and options). UTF-8, no byte-order mark.
#pragma once

#include "escpos/panel_composer.h"
#include "documents/panel_numbers.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

inline constexpr int SettingsLineCount = 78;
inline constexpr int SettingsAutoCutLine = 45;
inline constexpr int SettingsSpacingLine = 46;
inline constexpr int SettingsLogoLine = 47;

// What the screen holds of a receipt.
struct ReceiptDocument {
    std::array<QString, PanelCount> panelTexts;  // lines joined by CR LF
    std::array<StyleFlags, PanelCount> flags;
    bool autoCut = false;
    QString spacingLine = QStringLiteral("60");  // line 46 as stored
    QString logoCaption = QStringLiteral("Logo");
};

// The 78 lines of the settings file, and back. settingsToDocument needs at
// least 78 lines (throws TolvaneError naming the missing index otherwise);
// lines past 77 are ignored; a flag is on only when its line is exactly "1".
QStringList documentSettings(const ReceiptDocument& doc);
void applySettings(const QStringList& lines, ReceiptDocument& doc);

// Name of a family member: N + "." + index.
QString familyMember(const QString& documentPath, int index);

// Writes all seventeen files to temporaries in the same folder first (in a
// hidden staging folder there) and moves them over the old ones only when all
// were written. Panel texts are written with every line break as CR LF,
// whatever form the text holds them in. On failure the old
// family stays as it was and TolvaneError names the file that failed.
void saveDocument(const QString& documentPath, const ReceiptDocument& doc);

// Reads and checks every file the open needs before anything is applied.
// Panel texts come back with CR LF line breaks, whatever the file used; a
// leading UTF-8 byte-order mark is dropped from every file.
// Panels 8 and 9 are optional: nullopt when their file does not exist.
// Throws TolvaneError naming the missing or unreadable file, or the missing
// line's index of a short settings file.
struct OpenedDocument {
    std::array<std::optional<QString>, PanelCount> panelTexts;
    QStringList settings;
};
OpenedDocument readDocument(const QString& documentPath);

// Puts an opened document into DOC: every panel text that was read (panels 8
// and 9 keep theirs when their file was missing), then the settings.
void applyOpened(const OpenedDocument& opened, ReceiptDocument& doc);

// Splits a text file's content into lines at CR LF, LF or CR; a last line
// without a line end still counts.
QStringList splitLines(const QString& text);
