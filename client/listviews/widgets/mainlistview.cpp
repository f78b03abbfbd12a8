/*
 * Shows one ListModel at a time as a table and leaves records, layout and sort state to that list
 * and its owner. showList swaps the model between the old owner's save and the new owner's set-up.
 * Painting draws either the empty list's lines, or the table's rows with the focus frame on top.
 * Header input runs the other way: clicks, divider drags and the context menu become calls on the
 * shown list. m_list is null before the first list and after the model is destroyed, so the code
 * tests it before use.
 */
#include "mainlistview.h"

#include "columnmenu.h"
#include "emptylistpainter.h"
#include "listdelegate.h"
#include "listmodel.h"
#include "listowner.h"
#include "listrows.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>
#include <utility>

MainListView::MainListView(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new ListDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setEditTriggers(NoEditTriggers);
    setHorizontalScrollMode(ScrollPerPixel);
    verticalHeader()->hide();
    // updateRows and paintFocusedRow work out heights from RowHeight, so no row may take another
    // height.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(RowHeight);
    verticalHeader()->setDefaultSectionSize(RowHeight);

    QHeaderView *header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    // Zero lets a divider be dragged fully shut, which eventFilter needs to see before it hides a
    // column.
    header->setMinimumSectionSize(0);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // A header's mouse events arrive at its viewport, so the filter sits there and not on the
    // header.
    header->viewport()->installEventFilter(this);
    // A divider double-click sizes the column by its texts, not by Qt's size hints.
    disconnect(header, SIGNAL(sectionHandleDoubleClicked(int)), this,
               SLOT(resizeColumnToContents(int)));
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this, &MainListView::sizeColumnToFit);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        if (m_list)
            m_list->columnClicked(column);
    });
    // This also fires for resizes made by code. The press in eventFilter clears the field, so at a
    // release it names only a column resized since that press.
    connect(header, &QHeaderView::sectionResized, this,
            [this](int column) { m_resizedColumn = column; });
    connect(header, &QHeaderView::customContextMenuRequested, this, &MainListView::showColumnMenu);
}

void MainListView::showList(ListModel *list)
{
    if (m_list == list)
        return;
    // The save comes before setModel, which rebuilds the header's sections from the new model.
    if (m_list) {
        m_list->rows().owner().SaveListView();
        m_list->setView(nullptr);
    }
    // setModel installs a new selection model and leaves the old one alive, so the old one is kept
    // here and released after the switch.
    QItemSelectionModel *oldSelection = selectionModel();
    m_list = list;
    setModel(list);
    if (oldSelection)
        oldSelection->deleteLater();
    if (m_list) {
        m_list->setView(this);
        m_list->rows().owner().InitListView();
    }
    viewport()->update();
}

void MainListView::ensureRowVisible(int row)
{
    // scrollTo does nothing for a cell in a hidden column, so the cell is taken from the column
    // now at the viewport's left edge; -1 means no column lies there.
    const int column = horizontalHeader()->logicalIndexAt(0);
    if (m_list && column >= 0)
        scrollTo(m_list->index(row, column), EnsureVisible);
    else if (m_list)
        verticalScrollBar()->setValue(std::min(row, verticalScrollBar()->value()));
}

void MainListView::updateRows(int first, int last)
{
    if (last < first)
        return;
    const int top = rowViewportPosition(std::max(first, 0));
    if (top < 0 && rowViewportPosition(last) < 0)
        return;
    // Rows 3 to 5 give a strip 3 * 19 = 57 pixels high, starting at the top of row 3.
    viewport()->update(QRect(0, top, viewport()->width(), (last - first + 1) * RowHeight));
}

void MainListView::sizeColumnToFit(int column)
{
    if (!m_list)
        return;
    const QFontMetrics metrics = fontMetrics();
    const double best = m_list->rows().GetBestColumnWidth(
        column, [&metrics](const QString &text) { return metrics.horizontalAdvance(text); });
    // nearbyint in the default rounding mode takes halves to the even number: 80.5 becomes 80 and
    // 81.5 becomes 82.
    m_list->SetColumnWidth(column, int(std::nearbyint(best)));
}

void MainListView::paintEvent(QPaintEvent *event)
{
    if (m_list && m_list->GetItemCount() == 0) {
        paintEmptyList();
        return;
    }
    if (m_list)
        m_list->invalidateRowCache();
    QTableView::paintEvent(event);
    paintFocusedRow();
}

void MainListView::paintEmptyList()
{
    QPainter painter(viewport());
    EmptyListPainter::paint(painter, viewport()->rect(), m_list->rows().emptyListLines(),
                            m_noLegends);
}

void MainListView::paintFocusedRow()
{
    const int row = m_list ? m_list->GetFocusedRow() : -1;
    if (row < 0)
        return;
    const int top = rowViewportPosition(row);
    if (top + RowHeight < 0 || top > viewport()->height())
        return;
    const int width = horizontalHeader()->length() - horizontalOffset();
    QPainter painter(viewport());
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // A one-pixel pen covers one pixel more than the rectangle's height, so 18 keeps the frame
    // inside the 19-pixel row.
    painter.drawRect(QRect(-horizontalOffset(), top, width - 1, RowHeight - 1));
}

bool MainListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport()) {
        // A divider drag that ends at no width hides the column.
        if (event->type() == QEvent::MouseButtonPress) {
            m_resizedColumn = -1;
        } else if (event->type() == QEvent::MouseButtonRelease && m_list && m_resizedColumn >= 0) {
            // Taking the column and clearing the field together means one drag is judged once. A
            // hidden section also reports size 0, hence the separate test for hidden ones.
            const int column = std::exchange(m_resizedColumn, -1);
            const QHeaderView *header = horizontalHeader();
            if (!header->isSectionHidden(column) && header->sectionSize(column) == 0)
                m_list->HideColumn(column);
        }
    }
    return QTableView::eventFilter(watched, event);
}

void MainListView::showColumnMenu(const QPoint &position)
{
    if (!m_list)
        return;
    // popup returns at once, so the menu must outlive this call; it lives on the heap and deletes
    // itself on closing.
    auto *menu = new ColumnMenu(*m_list, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    emit columnMenuShown(menu);
    menu->popup(horizontalHeader()->viewport()->mapToGlobal(position));
}
