/*
 * Builds the search controls and keeps them in step with the SearchScreen that the search manager
 * owns or refers to. An edit goes from a box to the screen's setter, which emits boxesChanged, and
 * mirror then copies back whatever differs. The tab bar drives the two stacks, so a tab's number
 * is also its page in each. Enter in a query box is caught by the event filter and passed to the
 * search manager.
 */
#include "searchpanel.h"

#include "csearchmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

const QStringList TypeChoices{"All",      "Sound", "Video", "Images", "mp3", "wav",
                              "mpg/mpeg", "avi",   "asf",   "exe",    "zip", "txt"};

QLineEdit *numberBox(int top, QWidget *parent)
{
    auto *box = new QLineEdit(QStringLiteral("0"), parent);
    box->setValidator(new QIntValidator(0, top, box));
    box->setMaximumWidth(80);
    return box;
}

} // namespace

SearchPanel::SearchPanel(cSearchManager &searches, QWidget *parent)
    : QWidget(parent), m_searches(searches), m_screen(searches.screen()), m_tabs(new QTabBar(this)),
      m_queries(new QStackedWidget(this)), m_types(new QStackedWidget(this)),
      m_minSpeed(numberBox(32000, this)), m_minSize(numberBox(40000000, this)),
      m_pause(new QCheckBox(QStringLiteral("Pause"), this)), m_found(new QLabel(this))
{
    for (const char *caption : {"1", "2", "3", "Gnutella Spy"})
        m_tabs->addTab(QString::fromLatin1(caption));
    // Pages are added in tab order, since the tab handler below uses the tab number as the page
    // index in both stacks.
    for (int tab = 0; tab < SearchScreen::Tabs; ++tab) {
        auto *query = new QLineEdit(this);
        query->installEventFilter(this);
        // textEdited reports only the user's typing, so the setText calls in mirror do not come
        // back through here.
        connect(query, &QLineEdit::textEdited, this,
                [this, tab](const QString &text) { m_screen.setQueryText(tab, text); });
        m_query.at(size_t(tab)) = query;
        m_queries->addWidget(query);
        auto *type = new QComboBox(this);
        type->setEditable(true);
        type->addItems(TypeChoices);
        // Connected after addItems, because filling an empty combo box selects its first entry,
        // and that "All" would otherwise be written to the screen. This signal also fires for
        // changes made by mirror; the setter then finds equal text and stays silent.
        connect(type, &QComboBox::currentTextChanged, this,
                [this, tab](const QString &text) { m_screen.setTypeText(tab, text); });
        m_type.at(size_t(tab)) = type;
        m_types->addWidget(type);
    }
    connect(m_minSpeed, &QLineEdit::textEdited, &m_screen, &SearchScreen::setMinSpeedText);
    connect(m_minSize, &QLineEdit::textEdited, &m_screen, &SearchScreen::setMinSizeText);
    // Keeps the label from reading text that looks like markup as rich text.
    m_found->setTextFormat(Qt::PlainText);

    auto *boxes = new QHBoxLayout;
    boxes->addWidget(m_tabs);
    boxes->addWidget(m_queries, 1);
    boxes->addWidget(m_types);
    boxes->addWidget(new QLabel(QStringLiteral("Min speed"), this));
    boxes->addWidget(m_minSpeed);
    boxes->addWidget(new QLabel(QStringLiteral("Min KB"), this));
    boxes->addWidget(m_minSize);
    boxes->addWidget(m_pause);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(boxes);
    layout->addWidget(m_found);

    // Connected after the tabs were added, so the selection of the first tab during construction
    // emits no tabShown.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        m_queries->setCurrentIndex(tab);
        m_types->setCurrentIndex(tab);
        m_pause->setVisible(tab == SearchScreen::SpyTab);
        emit tabShown(tab);
    });
    connect(m_pause, &QCheckBox::toggled, this, &SearchPanel::pauseChanged);
    connect(&m_screen, &SearchScreen::boxesChanged, this, &SearchPanel::mirror);
    connect(&m_screen, &SearchScreen::foundLabelChanged, m_found, &QLabel::setText);
    connect(&m_screen, &SearchScreen::tabChosen, this, &SearchPanel::showTab);
    // Tab 0 is already current and its selection went unheard, so the spy's box has to be hidden
    // by hand here.
    m_pause->hide();
    mirror();
}

int SearchPanel::shownTab() const
{
    return m_tabs->currentIndex();
}

void SearchPanel::showTab(int tab)
{
    // The tab bar emits nothing when its current tab is set again, so the signal is sent directly
    // and listeners hear of a repeated choice too.
    if (m_tabs->currentIndex() == tab)
        emit tabShown(tab);
    else
        m_tabs->setCurrentIndex(tab);
}

bool SearchPanel::paused() const
{
    return m_pause->isChecked();
}

void SearchPanel::mirror()
{
    for (int tab = 0; tab < SearchScreen::Tabs; ++tab) {
        // Each box is written only when it differs: setText moves the cursor to the end, which
        // would disturb typing in the middle of a text, as every edit leads back here.
        if (m_query.at(size_t(tab))->text() != m_screen.queryText(tab))
            m_query.at(size_t(tab))->setText(m_screen.queryText(tab));
        if (m_type.at(size_t(tab))->currentText() != m_screen.typeText(tab))
            m_type.at(size_t(tab))->setCurrentText(m_screen.typeText(tab));
    }
    if (m_minSpeed->text() != m_screen.minSpeedText())
        m_minSpeed->setText(m_screen.minSpeedText());
    if (m_minSize->text() != m_screen.minSizeText())
        m_minSize->setText(m_screen.minSizeText());
}

bool SearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QWidget::eventFilter(watched, event);
    // Only the current page of the stack can be typed in, so the shown tab is the one whose query
    // box received the key.
    m_searches.searchOrRefilter(shownTab(),
                                key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    // Consumes the key, so the line edit does not handle Enter itself.
    return true;
}
