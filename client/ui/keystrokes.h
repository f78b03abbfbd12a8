#pragma once

#include <QObject>

class QKeyEvent;

// The program's view of a key held down: the display repeats it as a release and a press with
// one time stamp, and Qt marks such a pair as a repeat only when it finds both in its queue for
// one window. A press that follows at once the release of the same key with the same time stamp
// continues the stroke of that key, wherever the two landed and however Qt marked them.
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

    // The last key event a window of the program got; a time stamp of 0 is none (a key made by
    // the program itself).
    int m_lastKey = 0;
    bool m_lastWasRelease = false;
    quint64 m_lastTime = 0;
    bool m_continues = false;
};
