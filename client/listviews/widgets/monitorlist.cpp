/*
 * Shows the monitor's rows through its own MonitorModel and converts column widths between pixels
 * and the twips text kept in the settings. Changes in the row count go to the model, which tells
 * the table, so selection and current row move along with their rows. applyWidths remembers what
 * it loaded so that widthsText can return it unchanged.
 */
#include "monitorlist.h"

#include "monitormodel.h"
#include "monitorrows.h"

#include <QHeaderView>

#include <cmath>

namespace {

constexpr int RowHeight = 19;

} // namespace

MonitorList::MonitorList(QWidget *parent) : QTableView(parent), m_model(new MonitorModel(this))
{
    // This also creates the selection model that PushMonitorRow and GetMonitorSelectedText use.
    setModel(m_model);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setEditTriggers(NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

MonitorList::~MonitorList() = default;

void MonitorList::setRows(MonitorRows *rows)
{
    m_model->setRows(rows);
}

bool MonitorList::isShown() const
{
    return isVisible();
}

void MonitorList::SetMonitorItemCount(int count)
{
    m_model->setCount(count);
}

void MonitorList::PushMonitorRow(int count)
{
    // With 5 rows and a count of 5, row 4 goes and rows 0 to 3 become 1 to 4. With 3 rows and a
    // count of 5 nothing is removed, and the list grows to 4.
    if (count > 0 && count <= m_model->count()) {
        const QModelIndex bottom = m_model->index(count - 1, 0);
        selectionModel()->select(bottom, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        // Qt moves the current index to a neighbour when its row is removed, and
        // GetMonitorSelectedText would then return a query nobody picked. Clearing it first
        // prevents that.
        if (selectionModel()->currentIndex().row() == count - 1)
            selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        m_model->removeBottomRow();
    }
    m_model->insertTopRow();
}

QString MonitorList::GetMonitorSelectedText() const
{
    const QModelIndex current = selectionModel()->currentIndex();
    if (!current.isValid())
        return {};
    return m_model->index(current.row(), 0).data().toString();
}

int MonitorList::rowsPerPage() const
{
    // Counts whole rows: 200 pixels give 10. The result is at least 1, even for a view with no
    // height.
    return std::max(viewport()->height() / RowHeight, 1);
}

void MonitorList::applyWidths(const QString &twips)
{
    m_loadedTwips = twips.split(QLatin1Char(';'));
    m_loadedPixels.clear();
    for (int column = 0; column < 2; ++column) {
        bool ok = false;
        const double value = m_loadedTwips.value(column).trimmed().toDouble(&ok);
        // A missing, unreadable or negative width becomes -1 and leaves its column as it is.
        const int pixels = ok && value >= 0 ? int(std::nearbyint(value / TwipsPerPixel)) : -1;
        m_loadedPixels.append(pixels);
        if (pixels >= 0)
            horizontalHeader()->resizeSection(column, pixels);
    }
}

QString MonitorList::widthsText() const
{
    QStringList texts;
    for (int column = 0; column < 2; ++column) {
        const int pixels = horizontalHeader()->sectionSize(column);
        // Whole pixels lose part of the twips: 1507 loads as 100 pixels, which would be written
        // back as 1500. While the column is still 100 wide, the text 1507 is returned instead. The
        // -1 of a width that was not loaded never equals a section size, so at() is reached only
        // for a text that was read.
        texts.append(pixels == m_loadedPixels.value(column, -1)
                         ? m_loadedTwips.at(column).trimmed()
                         : QString::number(pixels * TwipsPerPixel));
    }
    return texts.join(QLatin1Char(';'));
}
