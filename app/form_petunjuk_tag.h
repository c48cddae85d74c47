// "Bantuan → Petunjuk Tag": every tag a panel line may hold, what it does
// and a one-line example, as the tag guide lists them.
#pragma once

#include <QWidget>

class QTableWidget;

class TFormPetunjukTag : public QWidget {
    Q_OBJECT
public:
    explicit TFormPetunjukTag(QWidget* parent = nullptr);

    QTableWidget* tblTag = nullptr;
};
