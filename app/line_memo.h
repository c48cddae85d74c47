// A memo that is never shown and serves as a list of lines (MemoStatus,
// MemoSeting). The list is the truth; the text only mirrors it, so a list of
// one empty line and an empty list stay apart.
#pragma once

#include <QPlainTextEdit>
#include <QStringList>

class LineMemo : public QPlainTextEdit {
public:
    LineMemo(const QString& name, QWidget* parent) : QPlainTextEdit(parent)
    {
        setObjectName(name);
        setLines({name});  // the design content
        hide();
    }
    const QStringList& lines() const { return lines_; }
    void setLines(const QStringList& lines)
    {
        lines_ = lines;
        setPlainText(lines.join(QLatin1Char('\n')));
    }
    void clearLines() { setLines({}); }

private:
    QStringList lines_;
};
