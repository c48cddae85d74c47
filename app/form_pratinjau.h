// The "Pratinjau" window: the receipt that "Cetak" would print at this
// moment, drawn from the very bytes the print would send (built the same way,
// sent nowhere), with zoom, the paper width and "Simpan PNG…".
#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

class TFormPratinjau : public QWidget {
    Q_OBJECT
public:
    // RECEIPTBYTES builds the bytes of the print; it throws TolvaneError when
    // the print would fail (an unreadable picture, a bad spacing value).
    explicit TFormPratinjau(std::function<QByteArray()> receiptBytes, QWidget* parent = nullptr);

    // Builds and draws the receipt again; an error shows in the window.
    void refresh();
    // The drawn paper at its own size (one pixel per printer dot).
    const QImage& paper() const { return paper_; }
    // The zoom in percent.
    int zoomPercent() const;

    QComboBox* cbZoom = nullptr;
    QComboBox* cbLebarKertas = nullptr;
    QPushButton* btnSegarkan = nullptr;
    QPushButton* btnSimpanPng = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* imgKertas = nullptr;
    QScrollArea* scrollKertas = nullptr;

public slots:
    void btnSimpanPngClick();

protected:
    // Coming back to the window shows the receipt as it is now.
    void changeEvent(QEvent* event) override;

private:
    void showPaper();
    std::function<QByteArray()> receiptBytes_;
    QImage paper_;
};
