#pragma once

#include <QObject>

class QMouseEvent;
class QWidget;
class frm_Main;

// The splitter between the query monitor and the library (picSplit): a left-button drag
// moves it with the pointer, the drop shares the width out again. Its own mouse handling
// keeps the monitor at least 50 pixels wide and the library at least 50 pixels from the
// right edge.
class MonitorSplitter : public QObject
{
    Q_OBJECT

public:
    static constexpr int NoDrag = -2000000;

    MonitorSplitter(frm_Main &window, QWidget &picSplit, QWidget &frame1, QWidget &monitorList);

    bool dragging() const { return m_anchor != NoDrag; }
    // The monitor frame's width for a splitter dropped at left (pixels of the window).
    static int monitorWidth(int left, int frameLeft, int scaleWidth);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The pointer's x is taken in twips of the splitter, as the anchor keeps it.
    void MouseDown(Qt::MouseButton button, double x);
    void MouseMove(double x);
    void MouseUp(double x);
    void drop(double x);
    void colour(bool dragging);

    frm_Main &m_window;
    QWidget &m_picSplit;
    QWidget &m_frame1;
    QWidget &m_monitorList;
    int m_anchor = NoDrag;
};
