#pragma once

#include "searchlistrows.h"

class cSpy;
struct cSpyResult;

// The spy's list: one row per passing file and host, drawn as a search result with one host.
class SpyListRows : public ListRows
{
public:
    explicit SpyListRows(cSpy &spy) : m_spy(spy) {}

    ListOwner &owner() override;
    int columnCount() const override;
    RowDisplay GetRowDisplay(int row) override;
    double GetBestColumnWidth(int column, const TextWidth &textWidth) override;
    QList<EmptyListLine> emptyListLines() override;

    static SearchListRows::Fields fieldsOf(const cSpyResult &row);

private:
    cSpy &m_spy;
};
