// The "Pratinjau" window: the receipt that "Cetak" would print at this
// moment, drawn from the very bytes the print would send (built the same way,
// sent nowhere), and below the paper what the cashier should know before
// printing it. It follows the panels by itself: every change asks for a
// refresh, which comes once the typing has paused. [NOSTRUK] shows the
// number the next print takes, read off the window's thread.
#pragma once

#include "preview/preflight.h"
#include "escpos/receipt.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QTimer;

// The paper as it comes out of the printer, lying on a grey desk: white
// paper with its unprinted edges around the dots, at least a short empty
// strip long, each dot a sharp square at any zoom. Only the part in view is
// drawn, so a long receipt costs no more to show than a short one.
class PaperView : public QWidget {
public:
    // Unprinted paper on each side of the dots, and the shortest paper shown.
    static constexpr int EdgeDots = 24;
    static constexpr int EmptyStripDots = 96;
    static constexpr int DeskPixels = 8;

    explicit PaperView(QWidget* parent = nullptr);
    // PAPER may be null: an empty strip PAPERDOTS wide.
    void setPaper(const QImage& paper, int paperDots);
    void setZoom(int percent);
    // The paper's rectangle in the widget, edges included.
    QRect paperRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize contentSize() const;
    QImage paper_;
    int paperDots_ = 0;
    int zoom_ = 100;
};

// Where Pratinjau (a frame of FRAMESIZE) and the main window (MAINFRAME) stand
// when Pratinjau first opens, on the screen area AVAILABLE. Pratinjau opens
// to the main window's right, else to its left. When neither side has room,
// the main window moves to the left edge and Pratinjau takes the rest of the
// width and the whole height, as long as that leaves it MINWIDTH; else it
// overlaps the main window as far to the side with more room as the screen
// allows and below MENUBOTTOM, so that it never covers the menus. Pratinjau
// is never taller than AVAILABLE.
struct PreviewPlacement {
    QPoint mainTopLeft;  // the main window's frame
    QRect frame;         // Pratinjau's frame
    bool operator==(const PreviewPlacement&) const = default;
};
PreviewPlacement placePreview(const QRect& mainFrame, int menuBottom, const QSize& frameSize, int minWidth,
                              const QRect& available);

class TFormPratinjau : public QWidget {
    Q_OBJECT
public:
    // RECEIPTJOB reads what "Cetak" would print from the windows; WITHLOGO
    // asks for the logo ahead of the data, as "Cetak Data (RAW) dengan Logo"
    // prints it. It throws TolvaneError when the print would fail before
    // writing anything (a bad spacing value, no logo file).
    using ReceiptSource = std::function<Receipt(bool withLogo)>;
    // Tells the receipt number the next print takes, without taking it; it
    // may wait on the journal, so it runs off the window's thread. Throws
    // TolvaneError when no number can be made (the print would fail too).
    using NumberSource = std::function<QString()>;
    TFormPratinjau(ReceiptSource screenReceipt, NumberSource nextNumber, QWidget* parent = nullptr);

    // Opens (or brings back) the window at PAPERDOTS, the paper of the
    // printer in use, beside the main window MAINWINDOW the first time. When
    // the printer's paper changes later, the window follows it.
    void openAt(int paperDots, QWidget* mainWindow);

    // Builds and draws the receipt again; an error shows in the window.
    void refresh();
    // A refresh once nothing has changed for RefreshDelayMs.
    void scheduleRefresh();
    // Everything of WINDOW a print reads asks for a refresh: its memos, check
    // boxes and menu commands, and the window shown or hidden.
    void watch(QWidget* window);
    static constexpr int RefreshDelayMs = 300;

    // The drawn paper at its own size (one pixel per printer dot).
    const QImage& paper() const { return paper_; }
    const std::vector<PreflightWarning>& warnings() const { return warnings_; }
    int zoomPercent() const;
    int paperDots() const;

    QComboBox* cbZoom = nullptr;
    QComboBox* cbLebarKertas = nullptr;
    QCheckBox* cbxDenganLogo = nullptr;
    QPushButton* btnSegarkan = nullptr;
    QPushButton* btnSimpanPng = nullptr;
    QLabel* lblStatus = nullptr;
    PaperView* imgKertas = nullptr;
    QScrollArea* scrollKertas = nullptr;
    QLabel* lblPeringatan = nullptr;
    QListWidget* lstPeringatan = nullptr;
    QTimer* tmrSegarkan = nullptr;

signals:
    // The cashier chose the warning about line LINE (1-based; 0 for the whole
    // panel) of panel PANEL.
    void warningChosen(int panel, int line);

public slots:
    void btnSimpanPngClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Coming back to the window shows the receipt as it is now.
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The next receipt number as last read, or why there is none.
    struct NextNumber {
        QString number;
        QString problem;
        bool operator==(const NextNumber&) const = default;
    };

    void showWarnings();
    void choosePaper(int paperDots);
    void lstPeringatanClick(QListWidgetItem* item);
    // JOB with the next receipt number for its tags, once one was read;
    // a lookup is started for the number as it is now.
    Receipt numbered(Receipt receipt);
    void lookUpNumber();
    void numberRead(const NextNumber& read);

    ReceiptSource screenReceipt_;
    NumberSource nextNumber_;
    std::optional<NextNumber> number_;  // none until the first lookup answered
    bool lookingUp_ = false;
    bool lookAgain_ = false;  // a print may have taken the number while a lookup ran
    QImage paper_;
    std::vector<PreflightWarning> warnings_;
    int printerPaper_ = 0;  // the paper of the printer in use, as last seen
    bool placed_ = false;
    bool stale_ = false;  // a change came while the window was hidden
};
