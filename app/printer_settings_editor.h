// The settings of one printer as rows of choices in the printer dialog. Each
// row is one entry of a table: its caption and its choices, each choice saying
// when it is the one shown and what it sets. A new setting is a new entry.
#pragma once

#include "documents/printer_settings.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QComboBox;
class QFormLayout;

struct SettingsChoice {
    QString caption;
    std::function<bool(const PrinterSettings&)> shows;  // this choice is the settings' value
    std::function<void(PrinterSettings&)> apply;
};

struct SettingsRow {
    QString name;     // the choice list's object name
    QString caption;  // the row's label
    std::vector<SettingsChoice> choices;
    QString tip{};    // what the row means, for a cashier who does not know
};

// The rows, top to bottom.
const std::vector<SettingsRow>& printerSettingsRows();

class PrinterSettingsEditor : public QWidget {
    Q_OBJECT
public:
    explicit PrinterSettingsEditor(QWidget* parent = nullptr);

    // Shows SETTINGS; a value no choice shows selects the row's first choice.
    void setSettings(const PrinterSettings& settings);
    // The settings last shown with every row's choice applied.
    PrinterSettings settings() const;

    // The choice list of the row named NAME.
    QComboBox* row(const QString& name) const;
    // Shows or hides the row named NAME with its caption.
    void setRowShown(const QString& name, bool shown);

private:
    QFormLayout* form_ = nullptr;
    PrinterSettings shown_;
    std::vector<QComboBox*> boxes_;
};
