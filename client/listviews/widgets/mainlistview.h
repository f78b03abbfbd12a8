#pragma once

#include <QPointer>
#include <QTableView>

class ListModel;

// The list that the hosts, uploads, downloads, search and library screens share. It shows one
// list at a time, draws every row from that list's owner through the delegate, paints the
// empty list's lines when it has no rows, and turns header clicks into the lists' own sort
// cycle (no sorting of its own).
class MainListView : public QTableView
{
    Q_OBJECT

public:
    static constexpr int RowHeight = 19;

    explicit MainListView(QWidget *parent = nullptr);

    // The shown list's owner saves its layout, then the new list's owner shows its own.
    void showList(ListModel *list);
    ListModel *shownList() const { return m_list; }
    // Read once at start: no legends under the empty lists' first line.
    void setNoLegends(bool noLegends) { m_noLegends = noLegends; }

    void ensureRowVisible(int row);
    void updateRows(int first, int last);
    // The column's best width, made whole half to even, in the view's font.
    void sizeColumnToFit(int column);

signals:
    // The column menu opened (for whoever wants to look at it).
    void columnMenuShown(QMenu *menu);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintEmptyList();
    void paintFocusedRow();
    void showColumnMenu(const QPoint &position);

    QPointer<ListModel> m_list;
    bool m_noLegends = false;
    int m_resizedColumn = -1;
};
