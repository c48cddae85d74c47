/*
 * Builds a static table of setting rows and turns it into a form of combo boxes, one per row, in
 * table order. Each choice carries two functions: shows tests whether a PrinterSettings holds that
 * choice's value, and apply writes the value in. setSettings uses shows to select a box's entry,
 * and settings() uses apply on a copy of the last settings shown. That copy keeps any field no row
 * covers. Box i always belongs to row i, because the constructor and both methods walk the same
 * vector in the same order.
 */
#include "printer_settings_editor.h"

#include "printers/direct_link.h"

#include <QComboBox>
#include <QFormLayout>

namespace {

// One choice per entry of Papers, in that order. Each lambda captures the paper's dots by value,
// so the choice compares and writes profile.paperDots and needs nothing else from the entry.
std::vector<SettingsChoice> paperChoices()
{
    std::vector<SettingsChoice> choices;
    for (const Paper& paper : Papers)
        choices.push_back({paperLabel(paper), [dots = paper.dots](const PrinterSettings& s) { return s.profile.paperDots == dots; },
                           [dots = paper.dots](PrinterSettings& s) { s.profile.paperDots = dots; }});
    return choices;
}

// The three status choices differ only in the StatusReplies value each captures.
SettingsChoice statusChoice(const QString& caption, StatusReplies replies)
{
    return {caption, [replies](const PrinterSettings& s) { return s.statusReplies == replies; },
            [replies](PrinterSettings& s) { s.statusReplies = replies; }};
}

// Like paperChoices, but keyed on the code page of each CodePages row, with its caption read as
// UTF-8.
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

// A choice that sets the field FIELD picks out to VALUE.
template <typename Field, typename T>
SettingsChoice valueChoice(const QString& caption, Field field, T value)
{
    // FIELD is one accessor that returns a mutable reference, and both shows and apply use it.
    // shows gets a const PrinterSettings, so it casts the constness away only to read the field
    // and compare it with VALUE.
    return {caption, [field, value](const PrinterSettings& s) { return field(const_cast<PrinterSettings&>(s)) == value; },
            [field, value](PrinterSettings& s) { field(s) = value; }};
}

template <typename Field>
std::vector<SettingsChoice> yesNo(Field field, const QString& no = QStringLiteral("Tidak"),
                                  const QString& yes = QStringLiteral("Ya"))
{
    // The order matters: index 0 is "Tidak" (false), so a settings value no choice matches falls
    // back to false.
    return {valueChoice(no, field, false), valueChoice(yes, field, true)};
}

template <typename Field>
std::vector<SettingsChoice> pulseChoices(Field field)
{
    std::vector<SettingsChoice> choices;
    // Only these eight lengths can be chosen. A stored length outside the list, such as 120 ms,
    // shows as the first choice, 50 ms, and settings() then writes 50 back.
    for (int ms : {50, 100, 150, 200, 250, 300, 400, 500}) choices.push_back(valueChoice(QStringLiteral("%1 ms").arg(ms), field, ms));
    return choices;
}

std::vector<SettingsChoice> feedChoices()
{
    std::vector<SettingsChoice> choices;
    const auto field = [](PrinterSettings& s) -> int& { return s.profile.endFeedLines; };
    // MaxEndFeedLines + 1 choices, 0 through the maximum, so the box index equals the number of
    // lines.
    for (int lines = 0; lines <= MaxEndFeedLines; ++lines)
        choices.push_back(valueChoice(lines == 0 ? QStringLiteral("0 (tidak ada)") : QStringLiteral("%1 baris").arg(lines),
                                      field, lines));
    return choices;
}

std::vector<SettingsChoice> speedChoices()
{
    std::vector<SettingsChoice> choices;
    // One choice per rate serialBauds() returns, compared with and written to serialBaud.
    for (const int baud : serialBauds())
        choices.push_back({QStringLiteral("%1 bit/detik").arg(baud),
                           [baud](const PrinterSettings& s) { return s.serialBaud == baud; },
                           [baud](PrinterSettings& s) { s.serialBaud = baud; }});
    return choices;
}

}  // namespace

const std::vector<SettingsRow>& printerSettingsRows()
{
    // Built once on the first call and shared after that. The constructor, setSettings and
    // settings() all rely on the rows and their choices keeping the same order for the program's
    // whole run.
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
        {QStringLiteral("cbUmpanKertas"), QStringLiteral("Umpan kertas di akhir"), feedChoices()},
        {QStringLiteral("cbLogoTengah"), QStringLiteral("Logo di tengah"),
         yesNo([](PrinterSettings& s) -> bool& { return s.profile.logoCentred; })},
        {QStringLiteral("cbLaciUang"),
         QStringLiteral("Laci uang"),
         {valueChoice(QStringLiteral("Tidak ada"), [](PrinterSettings& s) -> DrawerPin& { return s.profile.drawer.pin; },
                      DrawerPin::None),
          valueChoice(QStringLiteral("Pin 2 — kebanyakan laci"),
                      [](PrinterSettings& s) -> DrawerPin& { return s.profile.drawer.pin; }, DrawerPin::Pin2),
          valueChoice(QStringLiteral("Pin 5 — laci kedua, atau bila pin 2 tidak membuka"),
                      [](PrinterSettings& s) -> DrawerPin& { return s.profile.drawer.pin; }, DrawerPin::Pin5)},
         QStringLiteral("Kabel laci uang masuk ke colokan laci di belakang printer (mirip colokan telepon). Printer "
                        "membuka laci lewat salah satu dari dua pin colokan itu: kebanyakan laci memakai pin 2. Bila "
                        "laci tidak terbuka dengan pin 2, coba pin 5.")},
        {QStringLiteral("cbLaciNyala"), QStringLiteral("Pulsa laci nyala"),
         pulseChoices([](PrinterSettings& s) -> int& { return s.profile.drawer.onMs; })},
        {QStringLiteral("cbLaciMati"), QStringLiteral("Pulsa laci mati"),
         pulseChoices([](PrinterSettings& s) -> int& { return s.profile.drawer.offMs; })},
        {QStringLiteral("cbLaciSetelahStruk"), QStringLiteral("Buka laci setelah struk tercetak"),
         yesNo([](PrinterSettings& s) -> bool& { return s.profile.kickAfterReceipt; })},
        {QStringLiteral("cbSensorLaci"), QStringLiteral("Sensor laci terbalik"),
         yesNo([](PrinterSettings& s) -> bool& { return s.drawerSensorInverted; })},
        {QStringLiteral("cbKecepatan"), QStringLiteral("Kecepatan serial"), speedChoices()},
    };
    return rows;
}

PrinterSettingsEditor::PrinterSettingsEditor(QWidget* parent) : QWidget(parent)
{
    // No margins, so the form lines up with the dialog that holds it.
    form_ = new QFormLayout(this);
    form_->setContentsMargins(0, 0, 0, 0);
    // boxes_ gets the boxes in row order, which lets setSettings and settings() find a row's box
    // by position.
    for (const SettingsRow& r : printerSettingsRows()) {
        auto* box = new QComboBox(this);
        box->setObjectName(r.name);
        box->setToolTip(r.tip);
        for (const SettingsChoice& c : r.choices) box->addItem(c.caption);
        form_->addRow(r.caption + QLatin1Char(':'), box);
        boxes_.push_back(box);
    }
    // Starts each box on the choice that matches default settings, and also sets shown_, which
    // settings() copies.
    setSettings(PrinterSettings{});
}

void PrinterSettingsEditor::setSettings(const PrinterSettings& settings)
{
    shown_ = settings;
    const auto& rows = printerSettingsRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The last choice whose shows is true wins. If none is true, index stays 0 and the row's
        // first choice is selected.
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
    // Applies every row, including hidden ones, so a hidden row still writes the choice its box
    // holds over the shown_ copy.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].choices.at(std::size_t(boxes_[i]->currentIndex())).apply(result);
    return result;
}

QComboBox* PrinterSettingsEditor::row(const QString& name) const
{
    // Linear search by object name, the row's name from the table. An unknown name gives nullptr.
    for (QComboBox* box : boxes_)
        if (box->objectName() == name) return box;
    return nullptr;
}

void PrinterSettingsEditor::setRowShown(const QString& name, bool shown)
{
    // An unknown name changes nothing. setRowVisible hides the label together with the box.
    if (QComboBox* box = row(name)) form_->setRowVisible(box, shown);
}
