/*
 * Provides a three-column, in-memory owner and its row source for testing a list view. Records
 * stay in arrival order; a separate index list gives the display order, and a displayed row finds
 * its record through the owner's SortVal. A test fills the records, connects a control, then lets
 * InitListView pass on the row count, because filling the records tells the control nothing.
 */
#pragma once

#include "clvmanager.h"
#include "listcontrol.h"
#include "listowner.h"
#include "listrows.h"

#include <QStringList>

#include <algorithm>
#include <numeric>

// A small owner for the list tests: records of texts, a display order it sorts, and a log of
// the calls the list makes. keepsSelection chooses between the two kinds of owner.
class FakeOwner : public ListOwner
{
public:
    explicit FakeOwner(bool keepsSelection = true) : m_keepsSelection(keepsSelection)
    {
        lvManager.InitializeSettings(3, "60;80;100", "0;1;2", 0, 0, false, 5100, 0, 0, "60;80;100",
                                     "0;1;2");
    }

    // Three records give "3", "2", "1" in the second column, so an ascending sort there reverses
    // arrival order. The values are text: from ten records on, "10" sorts before "2". The third
    // column is all ties.
    void setRecords(int count)
    {
        records.clear();
        for (int i = 0; i < count; ++i)
            records.append({QStringLiteral("r%1").arg(i, 6, 10, QLatin1Char('0')),
                            QString::number(count - i), QStringLiteral("x")});
        order.resize(count);
        std::iota(order.begin(), order.end(), 0);
    }

    void setListControl(ListControl *control) override { list = control; }
    // Positions are one-based so that 0 can mean no record; FakeRows subtracts the 1 again.
    int SortVal(int row) const override
    {
        return row >= 0 && row < order.size() ? order.at(row) + 1 : 0;
    }
    void DoSorting(int column, int direction, int on) override
    {
        log.append(QStringLiteral("DoSorting %1 %2 %3").arg(column).arg(direction).arg(on));
        // Restarting from arrival order makes the result independent of earlier sorts: with the
        // stable sort, ties keep arrival order in both directions. With any value of on but 1, the
        // rows stay like this.
        std::iota(order.begin(), order.end(), 0);
        if (on == 1) {
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                const QString &left = records.at(a).value(column);
                const QString &right = records.at(b).value(column);
                // Direction 0 sorts descending, any other value ascending.
                return direction == 0 ? right < left : left < right;
            });
        }
    }
    bool keepsSelection() const override { return m_keepsSelection; }
    void GetSelected() override { log.append(QStringLiteral("GetSelected")); }
    void SetSelected() override { log.append(QStringLiteral("SetSelected")); }
    void InitListView() override
    {
        log.append(QStringLiteral("InitListView"));
        lvManager.ShowTheListview(*list);
        list->SetItemCount(int(order.size()));
        lvManager.SetFocusSelection(*list);
    }
    void SaveListView() override
    {
        log.append(QStringLiteral("SaveListView"));
        lvManager.SaveSettings(*list);
    }

    QList<QStringList> records;
    QList<int> order;
    QStringList log;
    // Not owned, and null until setListControl runs, which therefore has to come before
    // InitListView and SaveListView.
    ListControl *list = nullptr;
    cLVManager lvManager;

private:
    bool m_keepsSelection;
};

// Rows of a FakeOwner: the record's texts, codes and colour as the test sets them.
class FakeRows : public ListRows
{
public:
    explicit FakeRows(FakeOwner &owner) : m_owner(owner) {}

    ListOwner &owner() override { return m_owner; }
    int columnCount() const override { return 3; }
    RowDisplay GetRowDisplay(int row) override
    {
        // Counted before the record is looked up, so rows that come out blank count too.
        ++calls;
        RowDisplay display = RowDisplay::blank(3);
        const int record = m_owner.SortVal(row) - 1;
        if (record < 0 || record >= m_owner.records.size())
            return display;
        display.texts = m_owner.records.at(record);
        display.codes = codes;
        display.colour = colour;
        return display;
    }
    double GetBestColumnWidth(int column, const TextWidth &textWidth) override
    {
        // Texts are handed over by record index, not by row, so the display order plays no part
        // here.
        return bestWidth(
            QStringLiteral("Title"), int(m_owner.records.size()), column == 0,
            [&](int record, QString &text) {
                text = m_owner.records.at(record).value(column);
                return true;
            },
            textWidth);
    }
    QList<EmptyListLine> emptyListLines() override
    {
        QList<EmptyListLine> lines = {{"Nothing here", QPoint(4, 4)}};
        lines += legend({{1, "One"}, {2, "Two"}}, {{RowColours::Red, "Red - closed"}});
        return lines;
    }

    int calls = 0;
    QList<int> codes = {0, 0, 0};
    quint32 colour = RowColours::Black;

private:
    FakeOwner &m_owner;
};
