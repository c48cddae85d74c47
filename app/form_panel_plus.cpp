/*
 * Builds the "Panel Tambahan" window: six receipt panels, numbers 10 to 15, stacked in one column
 * with no margins or spacing. Each panel is made by buildReceiptPanel from its row of Names,
 * stored in panels_ at its number less FirstPanel, and chained into the focus order after the
 * panel before it. Panel 14 takes whatever height the others leave, and the other five are fixed
 * at 74.
 */
#include "form_panel_plus.h"

#include <QFrame>
#include <QVBoxLayout>

namespace {

// Strip and label names of panels 10 to 15, as the design has them.
const ReceiptPanelNames Names[] = {
    {10, QStringLiteral("Panel1b1"), QStringLiteral("Label2"), {114, 0}, 26},
    {11, QStringLiteral("Panel1b2"), QStringLiteral("Label3"), {114, 0}, 26},
    {12, QStringLiteral("Panel1b5"), QStringLiteral("Label6"), {114, 0}, 26},
    {13, QStringLiteral("Panel1b4"), QStringLiteral("Label5"), {114, 0}, 26},
    {14, QStringLiteral("Panel1b3"), QStringLiteral("Label4"), {114, 0}, 26},
    {15, QStringLiteral("Panel1b6"), QStringLiteral("Label7"), {114, 0}, 26},
};
// Fixed height of every panel except the filling one.
constexpr int PanelHeight = 74;
// Panel 14 is added with stretch 1 and no fixed height, so only it grows or shrinks with the
// window. At the starting height of 506, the five fixed panels take 5 × 74 = 370 and panel 14 gets
// the other 136.
constexpr int FillingPanel = 14;

}  // namespace

TFormPanelPlus::TFormPanelPlus(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormPanelPlus"));
    setWindowTitle(QStringLiteral("Panel Tambahan"));
    // Closing this window hides it; only the main window ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget* focus = nullptr;
    for (const ReceiptPanelNames& names : Names) {
        // The slot is the number less FirstPanel, so panels 10 to 15 fill indexes 0 to 5; a number
        // outside that range would throw from at().
        ReceiptPanel& p = panels_.at(names.number - FirstPanel);
        p = buildReceiptPanel(this, names);
        if (names.number == FillingPanel) {
            column->addWidget(p.container, 1);
        } else {
            p.container->setFixedHeight(PanelHeight);
            column->addWidget(p.container);
        }
        // Each panel is chained after the previous one, so Tab runs down the column; the first
        // panel starts the chain from nullptr.
        focus = chainPanelFocus(p, focus);
    }
    resize(479, 506);
}
