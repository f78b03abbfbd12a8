#include "cstatuswindow.h"

#include "cmailchecker.h"
#include "netwmstate.h"
#include "traypictures.h"
#include "twips.h"

#include <QHeaderView>
#include <QScreen>
#include <QTreeWidget>

namespace {

constexpr int MailboxRole = Qt::UserRole + 1; // marks the mailbox nodes with their index
const QColor Magenta(128, 0, 128);
const QColor DarkRed(128, 0, 0);

QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text)
{
    auto *item = new QTreeWidgetItem(parent, {text});
    return item;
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
    NetWmState::setStates(*this, {NetWmState::SkipTaskbar, NetWmState::SkipPager}, true);
    setFont(QFont(QStringLiteral("Arial")));
    setFixedSize(Twips::pixels(5475), Twips::pixels(3150));
    m_tree->setGeometry(Twips::rect(105, 105, 5265, 2535));
    m_tree->setHeaderHidden(true);
    // Long header lines scroll into sight rather than being cut.
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
    connect(m_tree, &QTreeWidget::itemCollapsed, this, &cStatusWindow::collapsed);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &cStatusWindow::expanded);
    build();
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

QString cStatusWindow::mailboxText(int index) const
{
    const Mailbox &box = m_checker.Mailboxes[index];
    return box.Name + u' ' + QString::number(box.NewCount) + u' ' + m_checker.Texts().text(41) +
           QStringLiteral(" - ") + cTrayIcons::dateText(box.LastCheck);
}

void cStatusWindow::rebuild()
{
    m_tree->clear();
    build();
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
            QTreeWidgetItem *message =
                addNode(fresh, texts.text(63) + u' ' + QString::number(upper - j + 1));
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
