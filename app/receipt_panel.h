// One receipt panel as both panel windows build it: a container without
// bevel, the memo filling it, and at its right the 145-pixel strip with the
// five style check boxes and the large panel number. The print, the documents
// and "Siapkan Baru" read and write a panel only through these controls.
#pragma once

#include "escpos/panel_composer.h"

#include <QPoint>
#include <QString>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QWidget;

struct ReceiptPanel {
    QFrame* container = nullptr;  // PanelN
    QPlainTextEdit* memo = nullptr;  // MemoN
    QWidget* strip = nullptr;
    QCheckBox* tebal = nullptr;       // cbxTebalN
    QCheckBox* garisBawah = nullptr;  // cbxGarisBawahN
    QCheckBox* tinggi = nullptr;      // cbxTinggiN
    QCheckBox* gemuk = nullptr;       // cbxGemukN
    QCheckBox* tengah = nullptr;      // cbxTengahN
    QLabel* number = nullptr;
};

struct ReceiptPanelNames {
    int number;         // the N of PanelN, MemoN, cbxTebalN ...
    QString stripName;  // the design names the strips and labels apart
    QString labelName;
    QPoint labelPos;    // the number label's place in the strip
    int labelWidth;
};

// Builds panel N inside PARENT. The container has no layout height of its
// own: the window decides it.
ReceiptPanel buildReceiptPanel(QWidget* parent, const ReceiptPanelNames& names);

// Tab order of the strip: memo, Tebal, Garis Bawah, Tinggi, Gemuk, [EXTRA],
// Tengah; returns the last widget of the chain. Starts after PREVIOUS.
QWidget* chainPanelFocus(const ReceiptPanel& panel, QWidget* previous, QWidget* beforeTengah = nullptr);

StyleFlags panelFlags(const ReceiptPanel& panel);
void setPanelFlags(const ReceiptPanel& panel, const StyleFlags& flags);

// The text as a panel file holds it: the memo's lines joined by CR LF.
QString panelText(const ReceiptPanel& panel);
// Shows TEXT (CR LF, LF or CR line breaks) as the memo's lines.
void setPanelText(const ReceiptPanel& panel, const QString& text);
