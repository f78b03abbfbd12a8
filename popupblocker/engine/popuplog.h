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

// The closed-pop-ups log of this run: one row per title closed, letter case ignored.
class PopupLog : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    qsizetype count() const { return m_rows.size(); }
    const PopupLogRow &at(qsizetype index) const { return m_rows.at(index); }
    const QList<PopupLogRow> &rows() const { return m_rows; }

    // The row of the title, made at the end when there is none.
    qsizetype rowFor(const QString &title);
    PopupLogRow &row(qsizetype index) { return m_rows[index]; }
    // Tells the views that a row got its new values.
    void rowWritten(qsizetype index) { emit written(index); }
    void clear();

signals:
    void rowAdded(qsizetype index);
    void written(qsizetype index);
    void cleared();

private:
    QList<PopupLogRow> m_rows;
};
