// The "Riwayat Cetak" window: the print journal's entries, newest first, a
// search by receipt number or text, the selected receipt's paper drawn from
// its stored bytes, and "Cetak Ulang", which sends those very bytes to the
// printer in use as a new entry, through the main window's print runner (off
// the window's thread, one print at a time, a double-click ignored). Each row
// says what its entry was, for an audit; Escape closes the window.
#pragma once

#include "journal/journal.h"
#include "print_runner.h"
#include "printers/print_job.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class PaperView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QTreeWidget;

class TFormRiwayat : public QWidget {
    Q_OBJECT
public:
    // The printer a reprint goes to, as the main window names it now.
    using PrinterSource = std::function<QString()>;
    TFormRiwayat(PrinterSource currentPrinter, PrintRunner* runner, QWidget* parent = nullptr);

    // Shows (or brings back) the window with the journal as it is now.
    void open();
    // Reads the list again with the search field's words.
    void refreshList();

    // The most entries the list shows.
    static constexpr int ListLimit = 500;
    // A search waits until the typing has paused this long.
    static constexpr int SearchDelayMs = 250;

    // The entries shown, in the list's order.
    const std::vector<JournalEntry>& entries() const { return entries_; }
    // The selected receipt's paper, one pixel per printer dot; null for none.
    const QImage& paper() const { return paper_; }
    // True while a reprint is on its way to the printer.
    bool sending() const { return sending_; }

    QLineEdit* edCari = nullptr;
    QTreeWidget* lstRiwayat = nullptr;
    PaperView* imgKertas = nullptr;
    QScrollArea* scrollKertas = nullptr;
    QCheckBox* cbxSalinan = nullptr;
    QPushButton* btnCetakUlang = nullptr;
    QLabel* lblStatus = nullptr;
    QTimer* tmrCari = nullptr;

signals:
    // A reprint ended; NOTES are the journal's troubles, if any.
    void reprinted(const SendResult& result);

public slots:
    void btnCetakUlangClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Whether the cashier wants ENTRY printed again after what it warns of.
    bool reprintWanted(const JournalEntry& entry, const QString& printer);
    std::optional<JournalEntry> selected() const;
    void showSelected();
    void reprint(const JournalEntry& entry);
    void reprintEnded(const SendResult& result);

    PrinterSource currentPrinter_;
    PrintRunner* runner_;
    std::vector<JournalEntry> entries_;
    QImage paper_;
    bool sending_ = false;
};

// The list's columns, left to right.
enum class RiwayatColumn { Entri, Waktu, Nomor, Jenis, Printer, Hasil, Byte, Keterangan };

// What the list shows of ENTRY, column by column: its entry id, the time
// (local), the receipt number, what it was ("struk", "SALINAN dari No. 52",
// "buka laci", ...), the printer, the outcome, the byte count, and the
// entry's message: why it was not printed, may have been, or was cancelled.
QStringList riwayatColumns(const JournalEntry& entry);
// True when ENTRY holds a receipt that "Cetak Ulang" can send again.
bool canReprint(const JournalEntry& entry);
