#include "frmoptions.h"

#include "hostlistspage.h"
#include "newspage.h"
#include "optionspages.h"
#include "sharedfilespage.h"
#include "tabstrip.h"
#include "twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// The designed size counts the window's frame; the client area is what the pages need.
constexpr int DesignedWidth = 7410;
constexpr int LoadedHeight = 6720;
constexpr int FrameWidth = 90;
constexpr int FrameHeight = 390;

// Where a shown page's left edge goes, and where the others wait, off the window.
constexpr int ShownLeft = 210;
constexpr int AwayLeft = -20000;

} // namespace

frmOptions::frmOptions(cNetworkEngine &engine, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_engine(engine)
{
    setObjectName("frmOptions");
    setWindowTitle("Configuration");
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    OptionsPages::build(*this, m_c);
    setFixedSize(tw(DesignedWidth - FrameWidth), tw(LoadedHeight - FrameHeight));

    // Only About shows until a tab is chosen; the pages behind it wait off the window so
    // that the keyboard cannot reach their controls.
    for (size_t i = 1; i < m_c.picOptions.size(); ++i) {
        m_c.picOptions[i]->move(tw(AwayLeft), m_c.picOptions[i]->y());
        m_c.picOptions[i]->setEnabled(false);
    }
    m_c.picOptions[0]->raise();
    connect(m_c.tbsOptions, &TabStrip::currentChanged, this, &frmOptions::showPage);
    connect(m_c.cmdCancel, &QPushButton::clicked, this, &frmOptions::hide);
    m_sharedFiles = new SharedFilesPage(m_c, m_engine, this);
    m_hostLists = new HostListsPage(m_c, m_engine, this);
    m_news = new NewsPage(m_c, this);

    // The form sees the keys before its controls do.
    qApp->installEventFilter(this);
}

frmOptions::~frmOptions() = default;

int frmOptions::selectedTab() const
{
    return m_c.tbsOptions->currentIndex();
}

void frmOptions::selectTab(int index)
{
    m_c.tbsOptions->setCurrentIndex(index);
}

void frmOptions::showPage(int index)
{
    for (int i = 0; i < int(m_c.picOptions.size()); ++i) {
        QWidget *page = m_c.picOptions[size_t(i)];
        page->move(tw(i == index ? ShownLeft : AwayLeft), page->y());
        page->setEnabled(i == index);
    }
}

void frmOptions::closeEvent(QCloseEvent *event)
{
    // Closing from the title bar keeps the dialog and its live controls.
    event->ignore();
    hide();
}

bool frmOptions::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        const bool ours = widget && (widget == this || isAncestorOf(widget));
        if (ours && key->key() == Qt::Key_Tab &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            selectTab((selectedTab() + 1) % m_c.tbsOptions->count());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
