#pragma once

#include <QObject>

#include <array>

class QAction;
class QMenu;
class QPoint;
class frm_Main;

// The bandwidth graph's menu (mnuGraphPop) and the right-button release over the graph's frame
// that opens it: which lines are drawn, their colours and the speed unit.
class GraphControls : public QObject
{
    Q_OBJECT

public:
    explicit GraphControls(frm_Main &window);

    QMenu &mnuGraphPop() const { return *m_menu; }
    QAction *mnuViewGraph(int index) const;
    QAction *mnuGraphColor(int index) const;
    QAction *mnuDisplaySpeedType(int index) const;

    // Opens the menu at the pointer on a right-button release; any other button does nothing.
    void ShowGraphMenu(Qt::MouseButton button, const QPoint &globalPos);
    // Toggles the item's tick; the items of a line switch it and its legend labels with it.
    void mnuViewGraph_Click(int Index);
    // Asks for a new colour of the item's graph part; a cancel changes nothing.
    void mnuGraphColor_Click(int Index);
    // 0 bytes, 1 bits per second, here and in the options dialog.
    void mnuDisplaySpeedType_Click(int Index);

    // The graph part (colour index) a colour item stands for; -1 for a separator.
    static int colourPartOf(int menuIndex);
    // The graph line an item of "&View" switches; -1 for a separator.
    static int lineOf(int menuIndex);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenu();

    frm_Main &m_window;
    QMenu *m_menu = nullptr;
    std::array<QAction *, 4> m_mnuGraphs{};
    std::array<QAction *, 11> m_mnuViewGraph{};
    std::array<QAction *, 12> m_mnuGraphColor{};
    std::array<QAction *, 2> m_mnuDisplaySpeedType{};
};
