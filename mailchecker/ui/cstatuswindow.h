#pragma once

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class cMailChecker;

// "Status": every enabled mailbox as a tree of its counts, the headers of its new messages
// and its last error. Built when the window opens, and built anew from the mailbox table
// after every check cycle and each time it is shown again while open, keeping the nodes the
// user opened, the selection and the scroll position. No taskbar button.
class cStatusWindow : public QWidget
{
    Q_OBJECT

public:
    explicit cStatusWindow(const cMailChecker &checker, QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }
    // The tree as the mailbox table is now, opened, selected and scrolled as before.
    void rebuild();
    // Shows the window, minimized or covered as it may be, in front of the others, leaving the
    // keyboard with the window the user types in.
    void bringIntoView();

private:
    void build();
    QString mailboxText(int index) const;
    void collapsed(QTreeWidgetItem *item);
    void expanded(QTreeWidgetItem *item);

    const cMailChecker &m_checker;
    QTreeWidget *m_tree;
};
