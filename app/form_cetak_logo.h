// The logo preview window "Cetak Logo": the picture of "Cetak Logo (BW)" at
// its natural size from the top-left corner (cut off, never scaled), and the
// button "Pilih file lagi" that runs the command again.
#pragma once

#include <QImage>
#include <QWidget>

class QAction;
class QLabel;
class QPushButton;

class TFormCetakLogo : public QWidget {
    Q_OBJECT
public:
    explicit TFormCetakLogo(QWidget* parent = nullptr);

    // Loads FILE into Image1, the reader chosen by the file's extension.
    // Throws TolvaneError naming the file when it cannot be read as a picture;
    // the picture shown before stays.
    void loadPicture(const QString& file);
    // The picture shown, in its bitmap form.
    const QImage& picture() const { return picture_; }
    // Shows the window (centred the first time) or brings it to the front.
    void showPreview();
    // The menu item that "Pilih file lagi" clicks.
    void setChooseAgain(QAction* menuItem) { chooseAgain_ = menuItem; }

    QLabel* Image1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

public slots:
    void BitBtn1Click();

private:
    QImage picture_;
    QAction* chooseAgain_ = nullptr;
    bool shownBefore_ = false;
};
