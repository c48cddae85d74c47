// The logo preview window "Cetak Logo": the picture of "Cetak Logo (BW)" and
// the button that asks for a picture again.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

class TFormCetakLogo : public QWidget {
    Q_OBJECT
public:
    explicit TFormCetakLogo(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
};
