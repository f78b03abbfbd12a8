#pragma once

#include "frmaddpopup.h"
#include "listcommands.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

class PopupEngine;
class QTableView;
class frmMain;

// The main window's list views and its PopUp menu: selection by mouse and the menu at the
// pointer, the Delete key, double-click and drops, the log's sorting and Clear, and the menu's
// commands, which the list commands carry out on the engine's lists.
class ListViewHandlers : public QObject
{
    Q_OBJECT

public:
    ListViewHandlers(frmMain &window, PopupEngine &engine);

    ListCommands &commands() { return m_commands; }
    frmAddPopUp *addDialog() const { return m_addDialog; }

    // A press of any button on a list; the right one pops the PopUp menu up at `globalPos`.
    void ListMouseDown(QTableView *list, Qt::MouseButton button, QPoint pos, QPoint globalPos);
    // The PopUp menu's entries as a right-click on the list sets them.
    void setMenuStates(QTableView *list);
    void ListKeyDown(QTableView *list, int key);

    void mnuItmAddClick();
    void mnuItmBanItClick();
    void mnuItmEditClick();
    void mnuItmExcludeClick();
    void mnuItmRemoveClick();
    void mnuItmFindClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ListCommands::Target tabTarget() const;
    QTableView *viewOf(ListCommands::Target target) const;
    void selectRow(QTableView *list, qsizetype row);
    void sortLog(int column);

    frmMain &m_window;
    PopupEngine &m_engine;
    ListCommands m_commands;
    QPointer<frmAddPopUp> m_addDialog;
};
