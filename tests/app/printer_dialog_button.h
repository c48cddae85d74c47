// The button of the printer dialog with CAPTION ("Pilih", "Batal"), for a
// test to click as the cashier does.
#pragma once

#include "form_pilih_printer.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QPushButton>

inline QPushButton* button(TFormPilihPrinter& dialog, const QString& caption)
{
    for (QAbstractButton* b : dialog.Tombol->buttons())
        if (b->text() == caption) return static_cast<QPushButton*>(b);
    qFatal("no button %s", qPrintable(caption));
}
