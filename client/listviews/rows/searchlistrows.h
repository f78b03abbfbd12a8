#pragma once

#include "listrows.h"

class cSearch;

// A search slot's list: one row per result with its primary host, eight columns; results in
// the download list are blue. Its empty list shows the slot's state, the sub-search hint and
// the legend of host states.
class SearchListRows : public ListRows
{
public:
    static constexpr int Columns = 8;
    static constexpr int TitleBase = 5400;
    static constexpr int FirstStatusIcon = 13;

    // What a search row shows, from a search result or a spy row.
    struct Fields
    {
        qint32 speed = 0;
        bool realSpeed = false;
        int status = 0;
        QString name;
        QString info;
        qint32 size = 0;
        qint32 hosts = 0;
        QString ipPort;
        QString version;
        qint32 uptime = 0;
        bool downloading = false;
    };

    explicit SearchListRows(cSearch &search) : m_search(search) {}

    ListOwner &owner() override;
    int columnCount() const override;
    RowDisplay GetRowDisplay(int row) override;
    // The slot's own sizing: the title, or the widest text; Speed and Web go by their titles.
    double GetBestColumnWidth(int column, const TextWidth &textWidth) override;
    QList<EmptyListLine> emptyListLines() override;

    static RowDisplay display(const Fields &fields);
    // The text a column measures for the best width (the speed always with its "*").
    static bool widthText(const Fields &fields, int column, QString &text);
    static double columnWidth(int column, int records,
                              const std::function<Fields(int record)> &fields,
                              const TextWidth &textWidth);
    // The search screen's empty list under its first line.
    static QList<EmptyListLine> searchLines(const QString &firstLine);

private:
    cSearch &m_search;
};
