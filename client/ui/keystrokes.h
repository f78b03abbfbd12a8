#pragma once

#include <QHash>
#include <QObject>

class QKeyEvent;

// The program's view of a key held down: the display repeats it as a release and a press with
// one time stamp, and Qt marks such a pair as a repeat only when it finds both in its queue for
// one window. A press that follows at once the release of the same key with the same time stamp
// continues the stroke of that key, wherever the two landed and however Qt marked them.
//
// A window that appears while a key is down takes nothing from that stroke: its repeats and its
// release never reach the window, so a key held on a box does not also answer the box that its
// answer raised. The key's next press is a new stroke and reaches it as usual.
class KeyStrokes : public QObject
{
    Q_OBJECT

public:
    // The one watcher of the program's windows, made on first use.
    static KeyStrokes &instance();

    // A repeat of a held key: marked so by Qt, or a press that continues a stroke.
    bool isRepeat(const QKeyEvent &key) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KeyStrokes(QObject *parent);

    // Notes the key event that reached a window; true when the window shown after the
    // stroke began is to be spared it.
    bool keyIsForEarlierStroke(const QObject *window, const QKeyEvent &key);

    // The last key event a window of the program got; a time stamp of 0 is none (a key made by
    // the program itself).
    int m_lastKey = 0;
    bool m_lastWasRelease = false;
    quint64 m_lastTime = 0;
    bool m_continues = false;

    // A count of the strokes begun and the windows shown, which orders the two.
    quint64 m_clock = 0;
    QHash<int, quint64> m_strokeBegan;             // by key
    QHash<const QObject *, quint64> m_windowShown; // the windows shown now
};
