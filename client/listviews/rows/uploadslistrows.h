#pragma once

#include "listrows.h"

class cUpload;
class cUploadManager;

// The uploads list: one row per upload record, nine columns, coloured by state; a sending
// upload shows its percentage as a bar.
class UploadsListRows : public ListRows
{
public:
    static constexpr int Columns = 9;
    // The string of column 0's title; the other columns' follow it.
    static constexpr int TitleBase = 5200;

    explicit UploadsListRows(cUploadManager &manager) : m_manager(manager) {}

    ListOwner &owner() override;
    int columnCount() const override;
    RowDisplay GetRowDisplay(int row) override;
    double GetBestColumnWidth(int column, const TextWidth &textWidth) override;
    QList<EmptyListLine> emptyListLines() override;

    // The text of a record's cell; false for a column the list does not have.
    static bool cellText(const cUpload &record, int column, QString &text);
    static quint32 statusColour(qint32 state);

private:
    cUploadManager &m_manager;
};
