#pragma once

#include <QList>
#include <QObject>
#include <QString>

struct PopupLogRow
{
    QString title;
    QString engine;
    QString count;
    QString blackListEntry;
    QString time;
};

// The closed-pop-ups log of this run: one row per title closed, letter case ignored. Once a
// column is chosen the rows stay sorted by its text, letter case ignored.
class PopupLog : public QObject
{
    Q_OBJECT

public:
    enum Column
    {
        TitleColumn,
        EngineColumn,
        CountColumn,
        BlackListEntryColumn,
        TimeColumn,
        ColumnCount
    };

    using QObject::QObject;

    qsizetype count() const { return m_rows.size(); }
    const PopupLogRow &at(qsizetype index) const { return m_rows.at(index); }
    const QList<PopupLogRow> &rows() const { return m_rows; }
    static QString text(const PopupLogRow &row, int column);

    // The row of the title, made in its sorted place when there is none.
    qsizetype rowFor(const QString &title);
    // -1 when the log has no row for the title.
    qsizetype indexOf(const QString &title) const;
    PopupLogRow &row(qsizetype index) { return m_rows[index]; }
    // Tells the views that a row got its new values; it moves to its sorted place.
    void rowWritten(qsizetype index);
    void removeAt(qsizetype index);
    void clear();

    // -1 while the rows are in the order they came.
    int sortColumn() const { return m_sortColumn; }
    bool descending() const { return m_descending; }
    // The column chosen again flips the order; another column sorts ascending.
    void sortBy(int column);

signals:
    void rowAdded(qsizetype index);
    void written(qsizetype index);
    void rowRemoved(qsizetype index);
    void cleared();
    // The rows are about to change places, and have.
    void aboutToReorder();
    void reordered();

private:
    bool before(const PopupLogRow &a, const PopupLogRow &b) const;
    qsizetype sortedPlace(const PopupLogRow &row) const;

    QList<PopupLogRow> m_rows;
    int m_sortColumn = -1;
    bool m_descending = false;
};
