#include "cstatuswindow.h"

#include "centredplacement.h"
#include "cmailchecker.h"
#include "netwmstate.h"
#include "traypictures.h"
#include "twips.h"

#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTreeWidget>

namespace {

constexpr int MailboxRole = Qt::UserRole + 1;          // marks the mailbox nodes with their index
constexpr int MessageRole = Qt::UserRole + 2;          // marks the message nodes with their number
constexpr char HiddenState[] = "_NET_WM_STATE_HIDDEN"; // minimized, as the window manager says
const QColor Magenta(128, 0, 128);
const QColor DarkRed(128, 0, 0);

QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text)
{
    auto *item = new QTreeWidgetItem(parent, {text});
    return item;
}

// Where a node stands, in terms that outlive a rebuild: a mailbox by its index, a message by its
// number, which counts from the oldest new message so that newer mail listed above leaves it
// alone, any other node by its row under its parent.
QString placeOf(QTreeWidgetItem *item)
{
    QStringList steps;
    for (; item; item = item->parent()) {
        QVariant step = item->data(0, MailboxRole);
        if (!step.isValid())
            step = item->data(0, MessageRole);
        if (!step.isValid())
            step = item->parent()->indexOfChild(item);
        steps.prepend(step.toString());
    }
    return steps.join(u'/');
}

// Every node of the tree, parents before their children.
QList<QTreeWidgetItem *> allNodes(const QTreeWidget &tree)
{
    QList<QTreeWidgetItem *> nodes;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        nodes.append(tree.topLevelItem(i));
    for (qsizetype n = 0; n < nodes.size(); ++n) {
        for (int i = 0; i < nodes[n]->childCount(); ++i)
            nodes.append(nodes[n]->child(i));
    }
    return nodes;
}

} // namespace

cStatusWindow::cStatusWindow(const cMailChecker &checker, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_checker(checker), m_tree(new QTreeWidget(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Status"));
    setWindowIcon(TrayPictures::icon(101));
    setFont(QFont(QStringLiteral("Arial")));
    setFixedSize(Twips::pixels(5475), Twips::pixels(3150));
    m_tree->setGeometry(Twips::rect(105, 105, 5265, 2535));
    m_tree->setHeaderHidden(true);
    // Long header lines scroll into sight rather than being cut.
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
    connect(m_tree, &QTreeWidget::itemCollapsed, this, &cStatusWindow::collapsed);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &cStatusWindow::expanded);
    // Left open, the window follows the checks rather than showing an error long mended.
    connect(&m_checker, &cMailChecker::cycleEnded, this, &cStatusWindow::rebuild);
    build();
    if (const QScreen *screen = this->screen())
        placeCentred(*this, screen->availableGeometry());
    // Sized and placed first: this makes its native window.
    NetWmState::setStates(*this, {NetWmState::SkipTaskbar, NetWmState::SkipPager}, true);
}

QString cStatusWindow::mailboxText(int index) const
{
    const Mailbox &box = m_checker.Mailboxes[index];
    return box.Name + u' ' + QString::number(box.NewCount) + u' ' + m_checker.Texts().text(41) +
           QStringLiteral(" - ") + cTrayIcons::dateText(box.LastCheck);
}

void cStatusWindow::rebuild()
{
    // What the user opened, picked and scrolled to stays, where it still exists.
    QSet<QString> expanded;
    for (QTreeWidgetItem *node : allNodes(*m_tree)) {
        if (node->isExpanded())
            expanded.insert(placeOf(node));
    }
    const QString current = placeOf(m_tree->currentItem());
    const QString top = placeOf(m_tree->itemAt(0, 0));
    const int across = m_tree->horizontalScrollBar()->value();

    m_tree->clear();
    build();

    QTreeWidgetItem *topNode = nullptr;
    for (QTreeWidgetItem *node : allNodes(*m_tree)) {
        const QString place = placeOf(node);
        if (expanded.contains(place))
            node->setExpanded(true);
        if (place == current)
            m_tree->setCurrentItem(node);
        if (place == top)
            topNode = node;
    }
    // Once every node is open again, so that none opening above it moves it down.
    if (topNode)
        m_tree->scrollToItem(topNode, QAbstractItemView::PositionAtTop);
    m_tree->horizontalScrollBar()->setValue(across);
}

void cStatusWindow::bringIntoView()
{
    // Without a task-bar button nothing else brings a minimized window back. The window
    // manager is asked to lift its hidden state first: openbox gives the keyboard to a
    // minimized window that maps itself again, but not to one it restores on request.
    NetWmState::setStates(*this, {HiddenState}, false);
    showNormal();
    raise();
}

void cStatusWindow::build()
{
    const cLanguageTexts &texts = m_checker.Texts();
    for (int i = 0; i < cMailChecker::MailboxCount; ++i) {
        const Mailbox &box = m_checker.Mailboxes[i];
        if (!box.Enabled)
            continue;
        auto *mailbox = new QTreeWidgetItem(m_tree, {mailboxText(i)});
        mailbox->setData(0, MailboxRole, i);
        QTreeWidgetItem *fresh =
            addNode(mailbox, QString::number(box.NewCount) + u' ' + texts.text(41));
        const qsizetype upper = box.HeadersUpperBound();
        for (qsizetype j = 1; j <= upper; ++j) {
            const MailHeader &header = box.Headers[j];
            const qsizetype number = upper - j + 1;
            QTreeWidgetItem *message =
                addNode(fresh, texts.text(63) + u' ' + QString::number(number));
            message->setData(0, MessageRole, number);
            addNode(message, texts.text(43) + u' ' + header.From);
            addNode(message, texts.text(44) + u' ' + header.To);
            addNode(message, texts.text(45) + u' ' + header.Subject);
            addNode(message, texts.text(46) + u' ' + header.Date);
            static const QStringList levels = {QStringLiteral("5"), QStringLiteral("4"),
                                               QStringLiteral("3"), QStringLiteral("2"),
                                               QStringLiteral("1")};
            const qsizetype level = levels.indexOf(header.Priority);
            addNode(message, level >= 0 ? texts.text(47 + int(level))
                                        : texts.text(52) + u' ' + header.Priority);
            if (header.Priority == QLatin1String("1")) {
                for (QTreeWidgetItem *item : {mailbox, fresh, message})
                    item->setForeground(0, Magenta);
            }
        }
        addNode(mailbox, QString::number(box.MessageCount) + u' ' + texts.text(42));
        if (box.StatusText.isEmpty()) {
            addNode(mailbox, texts.text(62));
        } else {
            QTreeWidgetItem *status = addNode(mailbox, box.StatusText);
            mailbox->setForeground(0, DarkRed);
            status->setForeground(0, DarkRed);
        }
    }
}

void cStatusWindow::collapsed(QTreeWidgetItem *item)
{
    const QVariant index = item->data(0, MailboxRole);
    if (index.isValid())
        item->setText(0, mailboxText(index.toInt()));
}

void cStatusWindow::expanded(QTreeWidgetItem *item)
{
    const QVariant index = item->data(0, MailboxRole);
    if (!index.isValid())
        return;
    const Mailbox &box = m_checker.Mailboxes[index.toInt()];
    item->setText(0, box.Name + QStringLiteral(" - ") + cTrayIcons::dateText(box.LastCheck));
}
