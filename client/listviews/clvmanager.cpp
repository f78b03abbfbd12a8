/*
 * Keeps one list's column layout and moves it between three places: ";"-joined setting texts, the
 * members here, and the ListControl. InitializeLayout reads the texts from the globals and hands
 * them to InitializeSettings, which validates them; ShowTheListview applies the result to a list.
 * SaveSettings takes the user's changes back from the list and, for a manager tied to a layout,
 * writes them to the globals again.
 */
#include "clvmanager.h"

#include "globals.h"
#include "listcontrol.h"
#include "settingskeys.h"
#include "stringtable.h"

#include <algorithm>
#include <numeric>

namespace {

// The first n entries as whole numbers, or none when there are fewer or one is not a number.
std::optional<QList<int>> numbers(const QString &text, int n)
{
    const QStringList entries = text.split(QLatin1Char(';'));
    if (entries.size() < n)
        return std::nullopt;
    QList<int> values;
    for (int i = 0; i < n; ++i) {
        bool ok = false;
        // Spaces around an entry are tolerated, but an empty one fails: "80; 60" gives 80 and 60,
        // "80;" with n = 2 gives nothing.
        const int value = entries.at(i).trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
        values.append(value);
    }
    return values;
}

std::optional<QList<int>> widthsOf(const QString &text, int n)
{
    auto widths = numbers(text, n);
    if (widths && std::any_of(widths->cbegin(), widths->cend(), [](int w) { return w < 0; }))
        return std::nullopt;
    return widths;
}

std::optional<QList<int>> orderOf(const QString &text, int n)
{
    auto order = numbers(text, n);
    if (!order)
        return std::nullopt;
    // Sorting a copy proves a permutation: "2;0;1" sorts to 0, 1, 2 and passes, while "0;0;2" has
    // 0 at index 1 and is refused.
    QList<int> sorted = *order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < n; ++i) {
        if (sorted.at(i) != i)
            return std::nullopt;
    }
    return order;
}

QString joined(const QList<int> &values)
{
    QStringList texts;
    for (int value : values)
        texts.append(QString::number(value));
    return texts.join(QLatin1Char(';'));
}

const SettingsKey &layoutKey(ListLayout layout, const char *name)
{
    // The key name is the layout's prefix plus the given name. Each such key has to exist in the
    // settings table; the assertion checks that in debug builds only.
    const SettingsKey *key = findSettingsKey(listLayoutInfo(layout).prefix + QLatin1String(name));
    Q_ASSERT(key);
    return *key;
}

QString layoutText(ListLayout layout, const char *name)
{
    return settingText(layoutKey(layout, name), globals());
}

} // namespace

void cLVManager::InitializeSettings(int columns, const QString &widths, const QString &order,
                                    int sortColumn, int sortDirection, bool sortOn, int headerBase,
                                    int iconCount, int iconBase, const QString &defaultWidths,
                                    const QString &defaultOrder)
{
    const int n = std::max(columns, 0);
    // The fallback goes from the stored text to the default text to 80 for each column. The text
    // is taken or refused as a whole, so one bad entry discards the other widths too.
    m_widths = widthsOf(widths, n).value_or(widthsOf(defaultWidths, n).value_or(QList<int>(n, 80)));
    QList<int> natural(n);
    std::iota(natural.begin(), natural.end(), 0);
    // As with the widths, a refused order falls back to the default text and then to the natural
    // order 0, 1, 2 and so on.
    m_positions = orderOf(order, n).value_or(orderOf(defaultOrder, n).value_or(natural));
    m_sortColumn = qint16(sortColumn);
    m_sortDirection = qint16(sortDirection);
    m_sortOn = sortOn;
    m_headerBase = headerBase;
    m_iconCount = iconCount;
    m_iconBase = iconBase;
}

void cLVManager::InitializeLayout(ListLayout layout)
{
    const ListLayoutInfo &info = listLayoutInfo(layout);
    InitializeSettings(
        info.columns, layoutText(layout, "Widths"), layoutText(layout, "Order"),
        layoutText(layout, "SortColumn").toInt(), layoutText(layout, "SortDirection").toInt(),
        layoutText(layout, "SortOn") == QLatin1String("True"), info.headerBase, info.iconCount,
        info.iconBase, layoutKey(layout, "Widths").defaultValue(globals()),
        layoutKey(layout, "Order").defaultValue(globals()));
    // From here on writeLayout has a place to write to; a manager set up through
    // InitializeSettings alone has no layout and saves nothing to the globals.
    m_layout = layout;
}

QStringList cLVManager::titles() const
{
    QStringList texts;
    // The titles must have consecutive string numbers: column 2 with a header base of 100 loads
    // string 102.
    for (int column = 0; column < columnCount(); ++column)
        texts.append(LoadResString(m_headerBase + column));
    return texts;
}

void cLVManager::ShowTheListview(ListControl &list) const
{
    // The columns go on first, since the widths, order and sort column that follow refer to them
    // by index.
    list.SetColumns(titles());
    for (int column = 0; column < columnCount(); ++column)
        list.SetColumnWidth(column, m_widths.at(column));
    list.SetColumnOrder(m_positions);
    list.SetHeaderSortArrow(m_sortColumn, m_sortDirection, m_sortOn);
    list.SetSortState(m_sortOn, m_sortDirection, m_sortColumn);
}

void cLVManager::SetFocusSelection(ListControl &list) const
{
    // -1 stands for no focused row. Before the first save the member is 0, so the top row is
    // brought into view.
    if (m_focusedRow != -1)
        list.EnsureVisible(m_focusedRow);
}

void cLVManager::SaveSettings(const ListControl &list)
{
    const QList<int> widths = list.GetColumnWidths();
    // A list with a different number of columns is ignored; taking its widths would change
    // columnCount and let widths and positions drift apart.
    if (widths.size() == m_widths.size())
        m_widths = widths;
    const QList<int> order = list.GetColumnOrder();
    if (order.size() == m_positions.size())
        m_positions = order;
    m_sortOn = list.Sorted();
    m_sortDirection = qint16(list.SortOrder());
    m_sortColumn = qint16(list.SortKey());
    m_focusedRow = list.GetFocusedRow();
    writeLayout();
}

void cLVManager::writeLayout() const
{
    if (!m_layout)
        return;
    Globals &g = globals();
    assignSetting(layoutKey(*m_layout, "Widths"), g, GetColumnWidthsString());
    assignSetting(layoutKey(*m_layout, "Order"), g, GetColumnPositionsString());
    assignSetting(layoutKey(*m_layout, "SortColumn"), g, QString::number(m_sortColumn));
    assignSetting(layoutKey(*m_layout, "SortDirection"), g, QString::number(m_sortDirection));
    // The spelling must stay "True", because InitializeLayout compares with exactly that text and
    // reads anything else as off.
    assignSetting(layoutKey(*m_layout, "SortOn"), g,
                  m_sortOn ? QStringLiteral("True") : QStringLiteral("False"));
}

QString cLVManager::GetColumnPositionsString() const
{
    return joined(m_positions);
}

QString cLVManager::GetColumnWidthsString() const
{
    return joined(m_widths);
}
