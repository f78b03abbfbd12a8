#pragma once

#include "listrows.h"

class cDownload;
class cDownloadManager;

// The downloads list: one row per download, ten columns, coloured by status, the status cell
// a percentage bar while the file downloads.
class DownloadsListRows : public ListRows
{
public:
    static constexpr int Columns = 10;
    // The string of column 0's title; the other columns' follow it.
    static constexpr int TitleBase = 5300;

    // Icon strip cell of download status 0; the statuses follow in order.
    static constexpr int StatusIconBase = 19;

    explicit DownloadsListRows(cDownloadManager &manager) : m_manager(manager) {}

    ListOwner &owner() override;
    int columnCount() const override;
    RowDisplay GetRowDisplay(int row) override;
    double GetBestColumnWidth(int column, const TextWidth &textWidth) override;
    QList<EmptyListLine> emptyListLines() override;

    // The text of a record's cell; false for a column the list does not have.
    static bool cellText(const cDownload &record, int column, QString &text);
    static quint32 statusColour(int status);

private:
    cDownloadManager &m_manager;
};
