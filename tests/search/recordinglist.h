/*
 * Answers the search code's calls from plain public fields. A test sets some of them before it
 * feeds a hit, such as whether the list is shown or which keys are being downloaded, and reads
 * others afterwards, such as inserted rows and handed files. The logs only grow, so a check covers
 * the whole time since the struct was made.
 */
#pragma once

// Stand-ins for the list a search tab draws into and for the downloads the searches hand
// files to; both record what they are told.

#include "cdownloadhandover.h"
#include "listcontrol.h"

#include <QList>
#include <QPair>
#include <QSet>

struct RecordingList : ListControl
{
    bool shown = true;
    int count = 0;
    // Positions in the order of the calls; ClearList leaves them, so they can outnumber count.
    QList<int> inserted;
    QList<QPair<int, int>> redrawn;
    int repaints = 0;
    QList<int> selected;
    int focused = -1;

    bool isShown() const override { return shown; }
    void SetItemCount(int n) override { count = n; }
    void SetItemCountNoScroll(int n) override { count = n; }
    void UpdateItemCount(int n) override { count = n; }
    void ClearList() override { count = 0; }
    int GetItemCount() const override { return count; }
    // Counts the new row itself: after SetItemCount(3), one insert gives 4.
    void InsertVirtualItem(int position) override
    {
        inserted.append(position);
        ++count;
    }
    int GetSelectedCount() const override { return int(selected.size()); }
    QList<int> GetSelectedRows() const override { return selected; }
    int GetFocusedRow() const override { return focused; }
    void SetRowState(int, int) override {}
    void EnsureVisible(int) override {}
    void RedrawVisibleRows() override { ++repaints; }
    void RedrawRows(int first, int last) override { redrawn.append({first, last}); }
    // Logged as a range with equal ends, so row 5 becomes {5, 5} beside the entries of RedrawRows.
    void RedrawRow(int row) override { redrawn.append({row, row}); }
    void SetColumns(const QStringList &) override {}
    // Count, widths and order must agree on eight columns; the setters change nothing, so they
    // stay that way.
    int GetColumnCount() const override { return 8; }
    QList<int> GetColumnWidths() const override { return QList<int>(8, 80); }
    QList<int> GetColumnOrder() const override { return {0, 1, 2, 3, 4, 5, 6, 7}; }
    void SetColumnWidth(int, int) override {}
    void SetColumnOrder(const QList<int> &) override {}
    void HideColumn(int) override {}
    void ShowColumn(int) override {}
    void SetSortState(bool, int, int) override {}
    bool Sorted() const override { return false; }
    int SortKey() const override { return 0; }
    int SortOrder() const override { return 0; }
    void SetHeaderSortArrow(int, int, bool) override {}
};

struct RecordingDownloads : cDownloadHandOver
{
    struct HandOver
    {
        QByteArray name;
        qint64 size;
        QList<cDownloadServer> sources;
    };
    QSet<QString> keys;
    QList<HandOver> handed;
    int saves = 0;

    // The key is not added to keys: CheckForDownload goes on answering as the test set it up.
    void AddNewDownload(const QByteArray &name, qint64 size,
                        const QList<cDownloadServer> &sources) override
    {
        handed.append({name, size, sources});
    }
    bool CheckForDownload(const QString &hitKey) const override { return keys.contains(hitKey); }
    void SaveDownloadsForNextSession() override { ++saves; }
};
