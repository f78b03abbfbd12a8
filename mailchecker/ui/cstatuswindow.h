#pragma once

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class cMailChecker;

// "Status": every enabled mailbox as a tree of its counts, the headers of its new messages
// and its last error. Built once when the window opens; opening it again while it is up
// does not rebuild it. No taskbar button.
class cStatusWindow : public QWidget
{
    Q_OBJECT

public:
    explicit cStatusWindow(const cMailChecker &checker, QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }

private:
    void build();
    QString mailboxText(int index) const;
    void collapsed(QTreeWidgetItem *item);
    void expanded(QTreeWidgetItem *item);

    const cMailChecker &m_checker;
    QTreeWidget *m_tree;
};
