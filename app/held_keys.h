// A key held down is one press, in every window of the program: a held F9,
// a hand resting on Ctrl+P or a scanner's Enter never repeats a command.
//
// Qt marks most of a held key's repeats, but on X11 each repeat comes as a
// release and a press at the same moment, and Qt misses the pair when the
// press has not arrived yet as it reads the release: such a press is a
// repeat too. So, installed on the application:
//   - no repeat triggers a shortcut; it goes on as typing;
//   - a push button acts on a fresh press of Space, never on its release,
//     which may be the release of a repeat.
#pragma once

#include <QObject>
#include <unordered_map>

class QKeyEvent;

class HeldKeys : public QObject {
public:
    // Installs the filter on the application, once.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    bool isRepeat(const QKeyEvent& key) const;
    // Each key released (Qt::Key), and the moment it was.
    std::unordered_map<int, quint64> releasedAt_;
};
