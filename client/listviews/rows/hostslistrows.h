#pragma once

#include "listrows.h"

class cConnection;
class cConnectionManager;

// The hosts list: one row per connection record, sixteen columns, coloured by status.
class HostsListRows : public ListRows
{
public:
    static constexpr int Columns = 16;
    // The string of column 0's title; the other columns' follow it.
    static constexpr int TitleBase = 5100;

    explicit HostsListRows(cConnectionManager &manager) : m_manager(manager) {}

    ListOwner &owner() override;
    int columnCount() const override;
    RowDisplay GetRowDisplay(int row) override;
    double GetBestColumnWidth(int column, const TextWidth &textWidth) override;
    QList<EmptyListLine> emptyListLines() override;

    // The text of a record's cell; false for a column the list does not have.
    static bool cellText(const cConnection &record, int column, QString &text);

private:
    cConnectionManager &m_manager;
};
