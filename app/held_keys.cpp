/*
 * An application-wide event filter that makes a held key act as a single press. A key event counts
 * as a repeat when Qt flags it, or when its timestamp equals the last recorded release of the same
 * key.
 */
#include "held_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// The push button KEY presses, if any: Space and Select, as Qt's buttons take them.
QPushButton* pressedButton(QObject* watched, const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Space && key.key() != Qt::Key_Select) return nullptr;
    return qobject_cast<QPushButton*>(watched);
}

}  // namespace

void HeldKeys::install()
{
    // A second install returns at once. The filter's parent is the application, so it is deleted
    // with it.
    static HeldKeys* filter = nullptr;
    if (filter) return;
    filter = new HeldKeys(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

bool HeldKeys::isRepeat(const QKeyEvent& key) const
{
    if (key.isAutoRepeat()) return true;
    // A zero timestamp never matches a release, so keys sent by a program always count as fresh.
    if (key.timestamp() == 0) return false;  // typed by a program, at no moment
    const auto released = releasedAt_.find(key.key());
    return released != releasedAt_.end() && released->second == key.timestamp();
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isRepeat(*key)) return false;
        // Accepting the override sends the key on to the widget, so no shortcut fires.
        key->accept();  // typing, not a shortcut
        return true;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        QPushButton* button = pressedButton(watched, *key);
        if (!button) return false;
        // The press is consumed either way, so the button's own press and release handling never
        // runs.
        if (!isRepeat(*key)) button->click();
        return true;
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Records the unflagged release of an X11 repeat pair as well, so the press that shares
        // its timestamp counts as a repeat.
        if (!key->isAutoRepeat()) releasedAt_[key->key()] = key->timestamp();
        // Swallowed on a button so its own release handling cannot click it.
        return pressedButton(watched, *key) != nullptr;
    }
    default: return false;
    }
}
