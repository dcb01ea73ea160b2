#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <chrono>

/// Key events stamped with the time they went down, as the window system stamps real ones: the
/// station tells a scanner's pace from a person's by those stamps, so tests set the pace exactly
/// instead of sleeping and hoping the machine keeps up.
namespace KeyTyping {

/// A wedge scanner's pace and a person's, in milliseconds between keys.
constexpr int kScannerMs = 5;
constexpr int kPersonMs = 120;

/// The stamp of the next key, `paceMs` after the last one (never behind the clock of unstamped keys).
inline qint64 nextStamp(int paceMs)
{
    static qint64 last = 0;
    using namespace std::chrono;
    const qint64 now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    last = std::max(last + paceMs, now);
    return last;
}

/// One key down and up on `target`, stamped `paceMs` after the key before.
inline void sendKey(QWidget *target, Qt::Key key, const QString &text, Qt::KeyboardModifiers modifiers, int paceMs,
                    bool releaseOnly = false)
{
    const qint64 stamp = nextStamp(paceMs);
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        if (type == QEvent::KeyPress && releaseOnly)
            continue;
        QKeyEvent event(type, key, modifiers, text);
        event.setTimestamp(ulong(stamp));
        QApplication::sendEvent(target, &event);
    }
}

/// Types `text` into `target` at `paceMs` a key, then Return when asked.
inline void typeKeys(QWidget *target, const QString &text, int paceMs, bool pressReturn = false)
{
    for (const QChar c : text)
        sendKey(target, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier, paceMs);
    if (pressReturn)
        sendKey(target, Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier, paceMs);
}

} // namespace KeyTyping
