/*
 * Builds the "Riwayat Cetak" window and drives it from journal to screen to printer. refreshList
 * reads up to ListLimit entries matching the search text into entries_, adds one tree row per
 * entry in the same order, keeps the earlier selection by entry id, and then calls showSelected,
 * which draws the chosen entry's stored bytes at the current printer's paper width. A reprint
 * first asks the cashier, then hands the send to the shared PrintRunner and sets sending_.
 * reprintEnded clears sending_, reads the list again and emits reprinted.
 */
#include "form_riwayat.h"

#include "dialogs.h"
#include "form_pratinjau.h"
#include "documents/printer_settings.h"
#include "journal/journal.h"
#include "prints/sends.h"
#include "preview/escpos_renderer.h"
#include "tolvane_error.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Asked only for an entry whose outcome is the journal's word for Uncertain, because its bytes may
// already be on paper.
const QString UncertainQuestion = QStringLiteral("Struk ini mungkin sudah tercetak. Cetak ulang?");

// "struk", "buka laci", and a copy as the copy of its receipt: "SALINAN dari No. 52".
QString kindWords(const JournalEntry& entry)
{
    const QString listed = QString::fromUtf8(sendKindRow(entry.kind).listed);
    // Only a reprint gets more than its listed word: its receipt number when it has one, else the
    // id of the entry it copies, else nothing more.
    if (entry.kind != SendKind::Reprint) return listed;
    if (!entry.number.isEmpty()) return QStringLiteral("%1 dari No. %2").arg(listed, entry.number);
    return entry.reprintOf ? QStringLiteral("%1 dari entri %2").arg(listed).arg(*entry.reprintOf) : listed;
}

// The enum's order must match the header labels set in the constructor, since rows are styled by
// these indexes.
int column(RiwayatColumn c) { return int(c); }

}  // namespace

QStringList riwayatColumns(const JournalEntry& entry)
{
    // The order must follow RiwayatColumn, so that the alignment and tool tip that refreshList
    // sets land on the right columns.
    return {QString::number(entry.id),
            entry.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            entry.number,
            kindWords(entry),
            entry.printer,
            entry.outcome,
            QString::number(entry.byteCount),
            entry.message};
}

// Entries that fail this get neither a paper nor an enabled "Cetak Ulang": a drawer kick, and any
// entry with no bytes to send.
bool canReprint(const JournalEntry& entry) { return entry.kind != SendKind::DrawerKick && entry.byteCount > 0; }

TFormRiwayat::TFormRiwayat(PrinterSource currentPrinter, PrintRunner* runner, QWidget* parent)
    : QWidget(parent, Qt::Window), currentPrinter_(std::move(currentPrinter)), runner_(runner)
{
    setObjectName(QStringLiteral("FormRiwayat"));
    setWindowTitle(QStringLiteral("Riwayat Cetak"));
    // Closing this window does not count toward quitting the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(1000, 600);

    edCari = new QLineEdit(this);
    edCari->setObjectName(QStringLiteral("edCari"));
    edCari->setPlaceholderText(QStringLiteral("Nomor struk atau teks struk"));
    edCari->setClearButtonEnabled(true);

    lstRiwayat = new QTreeWidget(this);
    lstRiwayat->setObjectName(QStringLiteral("lstRiwayat"));
    lstRiwayat->setHeaderLabels({QStringLiteral("Entri"), QStringLiteral("Waktu"), QStringLiteral("Nomor"),
                                 QStringLiteral("Jenis"), QStringLiteral("Printer"), QStringLiteral("Hasil"),
                                 QStringLiteral("Byte"), QStringLiteral("Keterangan")});
    lstRiwayat->setRootIsDecorated(false);
    lstRiwayat->setUniformRowHeights(true);
    lstRiwayat->setAllColumnsShowFocus(true);
    lstRiwayat->header()->setStretchLastSection(true);  // the reason takes the room left

    // It has no parent here because setWidget below makes the scroll area take it over.
    imgKertas = new PaperView;
    imgKertas->setObjectName(QStringLiteral("imgKertas"));
    scrollKertas = new QScrollArea(this);
    scrollKertas->setObjectName(QStringLiteral("scrollKertas"));
    scrollKertas->setWidget(imgKertas);
    scrollKertas->setWidgetResizable(true);
    // A 58 mm paper is seen whole across.
    scrollKertas->setMinimumWidth(PaperDots58mm + 2 * (PaperView::EdgeDots + PaperView::DeskPixels)
                                  + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * scrollKertas->frameWidth());

    cbxSalinan = new QCheckBox(QStringLiteral("Tandai SALINAN"), this);
    cbxSalinan->setObjectName(QStringLiteral("cbxSalinan"));
    // Reprints are marked by default; the box is read when a reprint starts, so ticking it later
    // does not change a send already running.
    cbxSalinan->setChecked(true);
    cbxSalinan->setToolTip(QStringLiteral("Mencetak \"SALINAN\" di atas struk cetak ulang"));
    btnCetakUlang = new QPushButton(QStringLiteral("Cetak Ulang"), this);
    btnCetakUlang->setObjectName(QStringLiteral("btnCetakUlang"));
    // Stays off until showSelected finds a reprintable entry.
    btnCetakUlang->setEnabled(false);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);

    tmrCari = new QTimer(this);
    tmrCari->setObjectName(QStringLiteral("tmrCari"));
    tmrCari->setSingleShot(true);
    tmrCari->setInterval(SearchDelayMs);

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Cari:"), this));
    search->addWidget(edCari, 1);
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addLayout(search);
    leftLayout->addWidget(lstRiwayat, 1);
    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(scrollKertas);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* actions = new QHBoxLayout;
    actions->addWidget(lblStatus, 1);
    actions->addWidget(cbxSalinan);
    actions->addWidget(btnCetakUlang);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(actions);

    // Each keystroke restarts the single-shot timer, so the journal is searched only after
    // SearchDelayMs without typing. Enter searches at once, and refreshList stops the timer so no
    // second read follows.
    connect(edCari, &QLineEdit::textChanged, tmrCari, qOverload<>(&QTimer::start));
    connect(edCari, &QLineEdit::returnPressed, this, &TFormRiwayat::refreshList);
    connect(tmrCari, &QTimer::timeout, this, &TFormRiwayat::refreshList);
    connect(lstRiwayat, &QTreeWidget::currentItemChanged, this, &TFormRiwayat::showSelected);
    connect(btnCetakUlang, &QPushButton::clicked, this, &TFormRiwayat::btnCetakUlangClick);
}

void TFormRiwayat::open()
{
    refreshList();
    show();
    raise();
    activateWindow();
}

void TFormRiwayat::refreshList()
{
    tmrCari->stop();
    // Taken before the list is cleared, so the selection survives a refresh by entry id even when
    // rows shift.
    const std::optional<qint64> kept = selected() ? std::optional(selected()->id) : std::nullopt;
    Journal journal;
    entries_ = journal.list(ListLimit, edCari->text().trimmed());
    const QStringList notes = journal.takeNotes();
    // Notes replace the status only when there are some; otherwise the earlier status stays.
    if (!notes.isEmpty()) lblStatus->setText(notes.join(QStringLiteral("; ")));

    // Blocks currentItemChanged until the function returns, covering clear and setCurrentItem too.
    // That is why showSelected is called by hand at the end, once.
    const QSignalBlocker quiet(lstRiwayat);
    lstRiwayat->clear();
    QTreeWidgetItem* current = nullptr;
    for (const JournalEntry& entry : entries_) {
        auto* item = new QTreeWidgetItem(lstRiwayat, riwayatColumns(entry));
        for (const RiwayatColumn number : {RiwayatColumn::Entri, RiwayatColumn::Byte})
            item->setTextAlignment(column(number), Qt::AlignRight | Qt::AlignVCenter);
        // A long reason is cut at the column's edge: the whole of it is the tip.
        item->setToolTip(column(RiwayatColumn::Keterangan), entry.message);
        if (kept && entry.id == *kept) current = item;
    }
    // The last column is left out because the header stretches it over the remaining room.
    for (int c = 0; c < column(RiwayatColumn::Keterangan); ++c) lstRiwayat->resizeColumnToContents(c);
    // Falls back to the first row. When the list is empty this is null, so nothing is selected and
    // showSelected disables the button and hides the paper.
    if (!current) current = lstRiwayat->topLevelItem(0);
    lstRiwayat->setCurrentItem(current);
    showSelected();
}

std::optional<JournalEntry> TFormRiwayat::selected() const
{
    // A null current item gives -1. The row is also an index into entries_, because refreshList
    // adds items in that order.
    const int row = lstRiwayat->indexOfTopLevelItem(lstRiwayat->currentItem());
    if (row < 0 || row >= int(entries_.size())) return std::nullopt;
    return entries_[std::size_t(row)];
}

void TFormRiwayat::showSelected()
{
    const std::optional<JournalEntry> entry = selected();
    // A reprint under way keeps the button off whatever is selected.
    btnCetakUlang->setEnabled(!sending_ && entry && canReprint(*entry));
    // The width comes from the printer named now, not the one the entry went to, so the drawing
    // matches what a reprint would produce.
    const int paperDots = loadPrinterSettings(currentPrinter_()).profile.paperDots;
    // Cleared first, so a missing or unreadable receipt leaves a null paper instead of the
    // previous one.
    paper_ = QImage();
    // No paper at all for an entry that holds no receipt, such as a drawer kick.
    imgKertas->setVisible(entry && canReprint(*entry));
    if (entry && canReprint(*entry)) {
        Journal journal;
        try {
            // When the journal has no bytes for the entry, the paper stays null. A TolvaneError
            // from the read or the render goes to the status line.
            if (const std::optional<QByteArray> bytes = journal.bytes(entry->id))
                paper_ = renderPaper(*bytes, paperDots).image;
        } catch (const TolvaneError& e) {
            lblStatus->setText(e.message());
        }
    }
    // Called even while hidden, so the last drawing never lingers.
    imgKertas->setPaper(paper_, paperDots);
}

void TFormRiwayat::btnCetakUlangClick()
{
    const std::optional<JournalEntry> entry = selected();
    // Repeats the button's own conditions, so a call during a send, or with nothing reprintable
    // selected, does nothing.
    if (sending_ || !entry || !canReprint(*entry)) return;
    if (!reprintWanted(*entry, currentPrinter_())) return;
    reprint(*entry);
}

bool TFormRiwayat::reprintWanted(const JournalEntry& entry, const QString& printer)
{
    const auto asked = [this](const QString& question) {
        // Only Yes counts as consent; any other answer declines.
        return Dialogs::provider().message(this, MessageKind::Confirmation, QStringLiteral("Konfirmasi"), question,
                                           MessageButtons::YesNo)
               == MessageAnswer::Yes;
    };
    // When the cashier declines this question, the paper question is never asked.
    if (entry.outcome == journalWordOf(OutcomeKind::Uncertain) && !asked(UncertainQuestion)) return false;
    const QString paper = reprintPaperWarning(entry, printer, loadPrinterSettings(printer).profile.paperDots);
    // An empty warning means nothing to warn about, and the reprint goes ahead without asking.
    return paper.isEmpty() || asked(paper + QStringLiteral(". Cetak ulang?"));
}

void TFormRiwayat::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape closes; Escape with modifiers goes to QWidget's handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormRiwayat::reprint(const JournalEntry& entry)
{
    // The printer may take seconds to answer: the window does not wait for it.
    QPointer<TFormRiwayat> self(this);
    const auto refused = runner_->start(
        [id = entry.id, copyMark = cbxSalinan->isChecked(), printer = currentPrinter_()](const SendProgress& progress) {
            // The free function, not this member.
            return ::reprint(id, copyMark, printer, progress);
        },
        [self](const SendResult& result) {
            // The end can arrive after the window is destroyed; the QPointer is then null and the
            // result is dropped.
            if (self) self->reprintEnded(result);
        });
    // On refusal sending_ stays false and nothing starts; the status gets afterRefusal's words,
    // built on its current text.
    if (refused != PrintRunner::Refusal::None) {
        lblStatus->setText(afterRefusal(lblStatus->text(), refused));
        return;
    }
    // Set only after the runner has accepted the job.
    sending_ = true;
    btnCetakUlang->setEnabled(false);
    lblStatus->setText(entry.number.isEmpty() ? QStringLiteral("Mencetak ulang entri %1…").arg(entry.id)
                                              : QStringLiteral("Mencetak ulang struk No. %1…").arg(entry.number));
}

void TFormRiwayat::reprintEnded(const SendResult& result)
{
    const PrintOutcome& outcome = result.outcome;
    // Cleared before refreshList, so its showSelected can enable the button again.
    sending_ = false;
    QStringList status{outcome.statusLine()};
    status += result.journalNotes;
    lblStatus->setText(status.join(QStringLiteral(" — ")));
    // Reads the list again to show the new entry the reprint added, keeping the selection by id.
    refreshList();
    emit reprinted(result);
    // The error dialog comes last, after the status, the list and the signal are up to date.
    if (!outcome.sentWhole()) Dialogs::showError(this, outcome.words());
}
