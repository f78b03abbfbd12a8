/*
 * Wraps tabs into as many rows as the width needs and paints them with the widget style.
 * layoutTabs computes the tab rectangles from the captions and the width, and painting, clicks and
 * tooltips read them, so it runs again when a tab is added, the choice changes or the strip is
 * resized. Mouse and arrow keys both go through setCurrentIndex, which announces the new tab.
 */
#include "tabstrip.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QToolTip>

namespace {

constexpr int Padding = 8;

} // namespace

TabStrip::TabStrip(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int TabStrip::addTab(const QString &text)
{
    m_tabs.append({text, {}, {}, 0});
    // The first tab becomes the current one without currentChanged being emitted.
    if (m_current < 0)
        m_current = 0;
    layoutTabs();
    updateGeometry();
    return count() - 1;
}

QString TabStrip::tabText(int index) const
{
    return index >= 0 && index < count() ? m_tabs[index].text : QString();
}

void TabStrip::setTabToolTip(int index, const QString &tip)
{
    if (index >= 0 && index < count())
        m_tabs[index].tip = tip;
}

QString TabStrip::tabToolTip(int index) const
{
    return index >= 0 && index < count() ? m_tabs[index].tip : QString();
}

QRect TabStrip::tabRect(int index) const
{
    return index >= 0 && index < count() ? m_tabs[index].rect : QRect();
}

void TabStrip::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    // The chosen tab may sit in another row, which then has to move to the bottom. Laying out
    // before the signal lets receivers read the new rectangles.
    layoutTabs();
    update();
    emit currentChanged(index);
}

QSize TabStrip::sizeHint() const
{
    return {width(), m_rows * RowHeight};
}

int TabStrip::naturalWidth(const Tab &tab) const
{
    return fontMetrics().horizontalAdvance(tab.text) + 2 * Padding;
}

void TabStrip::layoutTabs()
{
    // Fill rows in order; then stretch each row to the width when there is more than one.
    QList<QList<int>> rows{{}};
    int used = 0;
    for (int i = 0; i < count(); ++i) {
        const int wanted = naturalWidth(m_tabs[i]);
        // An empty row takes any tab, so one wider than the strip still gets a place. At width
        // 200, tabs of 80, 90 and 70 give rows {0, 1} and {2}: 170 fits, 240 does not.
        if (!rows.last().isEmpty() && used + wanted > width()) {
            rows.append(QList<int>());
            used = 0;
        }
        rows.last().append(i);
        used += wanted;
    }
    m_rows = int(rows.size());
    // The chosen tab's row moves down next to the pages; the others keep their order.
    int chosenRow = 0;
    for (int r = 0; r < m_rows; ++r) {
        if (rows[r].contains(m_current))
            chosenRow = r;
    }
    // With tab 0 chosen in that example the order becomes {2}, {0, 1}. A single row is taken out
    // and put back unchanged.
    rows.append(rows.takeAt(chosenRow));
    for (int r = 0; r < m_rows; ++r) {
        const QList<int> &row = rows[r];
        int natural = 0;
        for (const int i : row)
            natural += naturalWidth(m_tabs[i]);
        const int spare = m_rows > 1 ? std::max(0, width() - natural) : 0;
        int left = 0;
        for (qsizetype n = 0; n < row.size(); ++n) {
            Tab &tab = m_tabs[row[n]];
            int tabWidth = naturalWidth(tab) + int(spare / row.size());
            // The last tab takes what is left, so pixels lost in dividing the spare width leave no
            // gap. In the example, row {0, 1} has 30 spare: tab 0 is 80 + 15 = 95 wide and tab 1
            // gets 200 - 95 = 105.
            if (n == row.size() - 1 && m_rows > 1)
                tabWidth = width() - left;
            tab.rect = QRect(left, r * RowHeight, tabWidth, RowHeight);
            tab.row = r;
            left += tabWidth;
        }
    }
    // Setting the height can trigger resizeEvent and so this method again; the comparison ends
    // that loop.
    if (height() != m_rows * RowHeight)
        setFixedHeight(m_rows * RowHeight);
}

int TabStrip::tabAt(const QPoint &position) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_tabs[i].rect.contains(position))
            return i;
    }
    return -1;
}

bool TabStrip::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = tabAt(help->pos());
        if (index >= 0 && !m_tabs[index].tip.isEmpty())
            QToolTip::showText(help->globalPos(), m_tabs[index].tip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void TabStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (int i = 0; i < count(); ++i) {
        const Tab &tab = m_tabs[i];
        QStyleOptionTab option;
        option.initFrom(this);
        option.shape = QTabBar::RoundedNorth;
        option.rect = tab.rect;
        option.text = tab.text;
        option.row = tab.row;
        const bool first = tab.rect.left() == 0;
        const bool last = tab.rect.right() >= width() - 1;
        option.position = first && last ? QStyleOptionTab::OnlyOneTab
                          : first       ? QStyleOptionTab::Beginning
                          : last        ? QStyleOptionTab::End
                                        : QStyleOptionTab::Middle;
        // initFrom takes the focus state from the whole strip, so it is cleared for each tab and
        // given back only to the current one.
        option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (i == m_current) {
            option.state |= QStyle::State_Selected;
            if (hasFocus())
                option.state |= QStyle::State_HasFocus;
        }
        style()->drawControl(QStyle::CE_TabBarTab, &option, &painter, this);
    }
}

void TabStrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = tabAt(event->position().toPoint());
    if (index >= 0)
        setCurrentIndex(index);
}

void TabStrip::keyPressEvent(QKeyEvent *event)
{
    // The choice does not wrap around: Left on the first tab and Right on the last go to the base
    // class like other keys.
    if (event->key() == Qt::Key_Left && m_current > 0)
        setCurrentIndex(m_current - 1);
    else if (event->key() == Qt::Key_Right && m_current < count() - 1)
        setCurrentIndex(m_current + 1);
    else
        QWidget::keyPressEvent(event);
}

void TabStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTabs();
}
