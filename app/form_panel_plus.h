// The extra-panels window "Panel Tambahan": panels 10 to 15. It has no
// commands of its own; its close box only hides it, and the print prints its
// panels while it is showing.
#pragma once

#include "documents/panel_numbers.h"
#include "receipt_panel.h"

#include <QWidget>
#include <array>

class TFormPanelPlus : public QWidget {
    Q_OBJECT
public:
    static constexpr int FirstPanel = FirstExtraPanel;
    static constexpr int LastPanel = PanelCount;

    explicit TFormPanelPlus(QWidget* parent = nullptr);

    // Panel N, 10 to 15.
    const ReceiptPanel& panel(int n) const { return panels_.at(n - FirstPanel); }

private:
    std::array<ReceiptPanel, LastPanel - FirstPanel + 1> panels_;
};
