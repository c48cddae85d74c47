#include "printer_settings_editor.h"

#include "printers/direct_link.h"

#include <QComboBox>
#include <QFormLayout>

namespace {

std::vector<SettingsChoice> paperChoices()
{
    std::vector<SettingsChoice> choices;
    for (const Paper& paper : Papers)
        choices.push_back({paperLabel(paper), [dots = paper.dots](const PrinterSettings& s) { return s.profile.paperDots == dots; },
                           [dots = paper.dots](PrinterSettings& s) { s.profile.paperDots = dots; }});
    return choices;
}

SettingsChoice statusChoice(const QString& caption, StatusReplies replies)
{
    return {caption, [replies](const PrinterSettings& s) { return s.statusReplies == replies; },
            [replies](PrinterSettings& s) { s.statusReplies = replies; }};
}

std::vector<SettingsChoice> codePageChoices()
{
    std::vector<SettingsChoice> choices;
    for (const CodePageRow& row : CodePages)
        choices.push_back({QString::fromUtf8(row.caption),
                           [page = row.page](const PrinterSettings& s) { return s.profile.codePage == page; },
                           [page = row.page](PrinterSettings& s) { s.profile.codePage = page; }});
    return choices;
}

SettingsChoice qrChoice(const QString& caption, bool asImage)
{
    return {caption, [asImage](const PrinterSettings& s) { return s.profile.qrAsImage == asImage; },
            [asImage](PrinterSettings& s) { s.profile.qrAsImage = asImage; }};
}

std::vector<SettingsChoice> speedChoices()
{
    std::vector<SettingsChoice> choices;
    for (const int baud : serialBauds())
        choices.push_back({QStringLiteral("%1 bit/detik").arg(baud),
                           [baud](const PrinterSettings& s) { return s.serialBaud == baud; },
                           [baud](PrinterSettings& s) { s.serialBaud = baud; }});
    return choices;
}

}  // namespace

const std::vector<SettingsRow>& printerSettingsRows()
{
    static const std::vector<SettingsRow> rows{
        {QStringLiteral("cbLebarKertas"), QStringLiteral("Lebar kertas"), paperChoices()},
        {QStringLiteral("cbStatusPrinter"),
         QStringLiteral("Tanya status printer"),
         {statusChoice(QStringLiteral("Otomatis (belum pernah menjawab)"), StatusReplies::Unknown),
          statusChoice(QStringLiteral("Ya, printer menjawab"), StatusReplies::Answers),
          statusChoice(QStringLiteral("Tidak, jangan tanya"), StatusReplies::Off)}},
        {QStringLiteral("cbKodeKarakter"), QStringLiteral("Kode karakter"), codePageChoices()},
        {QStringLiteral("cbQrGambar"),
         QStringLiteral("QR sebagai gambar"),
         {qrChoice(QStringLiteral("Tidak, printer mencetak QR sendiri"), false),
          qrChoice(QStringLiteral("Ya, kirim QR sebagai gambar"), true)}},
        {QStringLiteral("cbKecepatan"), QStringLiteral("Kecepatan serial"), speedChoices()},
    };
    return rows;
}

PrinterSettingsEditor::PrinterSettingsEditor(QWidget* parent) : QWidget(parent)
{
    form_ = new QFormLayout(this);
    form_->setContentsMargins(0, 0, 0, 0);
    for (const SettingsRow& r : printerSettingsRows()) {
        auto* box = new QComboBox(this);
        box->setObjectName(r.name);
        for (const SettingsChoice& c : r.choices) box->addItem(c.caption);
        form_->addRow(r.caption + QLatin1Char(':'), box);
        boxes_.push_back(box);
    }
    setSettings(PrinterSettings{});
}

void PrinterSettingsEditor::setSettings(const PrinterSettings& settings)
{
    shown_ = settings;
    const auto& rows = printerSettingsRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        int index = 0;
        for (std::size_t c = 0; c < rows[i].choices.size(); ++c)
            if (rows[i].choices[c].shows(settings)) index = int(c);
        boxes_[i]->setCurrentIndex(index);
    }
}

PrinterSettings PrinterSettingsEditor::settings() const
{
    PrinterSettings result = shown_;
    const auto& rows = printerSettingsRows();
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].choices.at(std::size_t(boxes_[i]->currentIndex())).apply(result);
    return result;
}

QComboBox* PrinterSettingsEditor::row(const QString& name) const
{
    for (QComboBox* box : boxes_)
        if (box->objectName() == name) return box;
    return nullptr;
}

void PrinterSettingsEditor::setRowShown(const QString& name, bool shown)
{
    if (QComboBox* box = row(name)) form_->setRowVisible(box, shown);
}
