#pragma once

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class cMailChecker;

// "Status": every enabled mailbox as a tree of its counts, the headers of its new messages
// and its last error. Built when the window opens, and built anew from the mailbox table
// each time it is shown again while open. No taskbar button.
class cStatusWindow : public QWidget
{
    Q_OBJECT

public:
    explicit cStatusWindow(const cMailChecker &checker, QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }
    // The tree as the mailbox table is now.
    void rebuild();

private:
    void build();
    QString mailboxText(int index) const;
    void collapsed(QTreeWidgetItem *item);
    void expanded(QTreeWidgetItem *item);

    const cMailChecker &m_checker;
    QTreeWidget *m_tree;
};
