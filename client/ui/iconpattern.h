#pragma once

#include <QObject>

class QWidget;

// The hidden key sequence's effect: the window's surface tiled with one picture of the row-icon
// strip. It is painted once, with the window's next repaint, and stays until that part of the
// window is painted again; the controls stay on top of it.
class IconPattern : public QObject
{
    Q_OBJECT

public:
    explicit IconPattern(QWidget &window);

    void FillWithIconPattern();
    bool pending() const { return m_pending; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paint();

    QWidget &m_window;
    bool m_pending = false;
};
