#include "form_cetak_logo.h"

#include <QLabel>
#include <QPushButton>

TFormCetakLogo::TFormCetakLogo(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormCetakLogo"));
    setWindowTitle(QStringLiteral("Cetak Logo"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(320, 227);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(5, 5, 310, 217);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    BitBtn1 = new QPushButton(QStringLiteral("Pilih file lagi"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(104, 192, 107, 30);
}
