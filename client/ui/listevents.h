#pragma once

#include "pressedkeys.h"

#include <QObject>

class QMimeData;
class QPoint;
class frm_Main;

// What the user does to the main list itself: a right-button release opens the current
// screen's menu, a double-click and the Enter and Delete keys act on the selected rows through
// that screen's manager, and a web link dropped onto the list becomes a download. The
// statistics screen and the mini window have no list, so nothing happens there.
class ListEvents : public QObject
{
    Q_OBJECT

public:
    explicit ListEvents(frm_Main &window);

    void vlv_MouseUp(Qt::MouseButton button, const QPoint &globalPos);
    void vlv_DblClick();
    // Only Enter and Delete act. Called for the releases whose press came to the list: a key
    // that answered a box in front is let go over the list, and is not the list's.
    void vlv_KeyUp(int key);
    // True when the dropped text was a link that went to the download manager.
    bool vlv_OLEDragDrop(const QMimeData &data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The selected rows opened (double-click and Enter); fromDoubleClick leaves the search
    // screen for the downloads.
    void openSelected(bool fromDoubleClick);
    void deleteSelected();

    frm_Main &m_window;
    const QObject *m_vlv;
    const QObject *m_viewport;
    PressedKeys m_pressed;
};
