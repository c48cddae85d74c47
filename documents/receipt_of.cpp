/*
 * Turns a receipt document and the choices held only by the running program into the Receipt a
 * print job uses, and handles the logo's caption and pending status-line forms. receiptOf resolves
 * the logo first through requestedLogo, so a missing or unusable picture throws before any panel
 * is built. Then every printed panel has its fields filled with one shared moment, and each hidden
 * panel that still holds text is noted. logoCaption and logoFromCaption, and pendingLogoLines and
 * pendingLogo, write and read the same forms.
 */
#include "documents/receipt_of.h"

#include "documents/print_options.h"
#include "documents/text_file.h"
#include "escpos/line_layout.h"
#include "tolvane_error.h"
#include "outside_name.h"


namespace {

QString requestedLogo(const ReceiptDocument& doc, const PrintChoices& choices)
{
    // For LogoRequest::Document, the caption NoLogoCaption gives an empty path, which the next
    // line turns into MissingLogoMessage.
    const QString path = choices.logo == LogoRequest::File ? choices.logoFile
                                                           : logoFromCaption(doc.logoCaption).value_or(QString());
    if (path.isEmpty()) throw TolvaneError(MissingLogoMessage);
    // Only here is the path named, in full.
    if (!isLogoFile(path)) throw TolvaneError(MissingLogoMessage + QStringLiteral(": \"%1\"").arg(fullName(path)));
    return path;
}

}  // namespace

bool isLogoFile(const QString& path) { return fileFacts(path).regular; }

namespace {
const QString LogoPrefix = QStringLiteral("Logo=");
const QString AddLogo = QStringLiteral("ADDLOGO");
}  // namespace

std::optional<QString> logoFromCaption(const QString& caption)
{
    if (caption == NoLogoCaption) return std::nullopt;
    // "Logo=/a/b.png" gives "/a/b.png"; a caption without the prefix comes back unchanged.
    return QString(caption).remove(LogoPrefix);
}

QString logoCaption(const QString& picture) { return LogoPrefix + picture; }

QStringList pendingLogoLines(const QString& picture) { return {AddLogo, picture}; }

std::optional<QString> pendingLogo(const QStringList& status)
{
    if (status.isEmpty() || status.constFirst() != AddLogo) return std::nullopt;
    // With only "ADDLOGO" present, value(1) gives an empty string, not nullopt.
    return status.value(1);
}

ReceiptDocument emptiedDocument(const ReceiptDocument& current)
{
    // A default ReceiptDocument is the emptied state; only autoCut is carried over.
    ReceiptDocument emptied;
    emptied.autoCut = current.autoCut;
    return emptied;
}

ReceiptDocument freshlyOpened(const OpenedDocument& opened)
{
    ReceiptDocument doc;
    applyOpened(opened, doc);
    return doc;
}

Receipt receiptOf(const ReceiptDocument& doc, const PrintChoices& choices)
{
    Receipt receipt;
    if (choices.logo != LogoRequest::None) receipt.pendingLogo = requestedLogo(doc, choices);
    receipt.smallFont = choices.smallFont;
    // Every panel uses this one moment, so "[TANGGAL]" and "[JAM]" agree across all panels.
    const QDateTime now = choices.now.isValid() ? choices.now : QDateTime::currentDateTime();
    // Panels are numbered from 1 while the document's arrays start at 0. A hidden panel holding
    // only whitespace is not added to hiddenWithText.
    for (int panel = 1; panel <= PanelCount; ++panel)
        if (panelPrinted(panel, choices.shownPanels, choices.extraPanelsShown))
            receipt.panels.push_back({panelLines(fillFields(doc.panelTexts[panel - 1], now)), doc.flags[panel - 1], panel});
        else if (!doc.panelTexts[panel - 1].trimmed().isEmpty())
            receipt.hiddenWithText.push_back(panel);
    receipt.spacing = spacingFromLine(doc.spacingLine);
    receipt.autoCut = doc.autoCut;
    receipt.profile = choices.profile;
    return receipt;
}
