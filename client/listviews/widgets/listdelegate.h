#pragma once

#include <QStyledItemDelegate>

// Draws one cell of a list from its text, cell code and row colour: an icon strip cell before
// the text, a percentage bar, or the text alone; selected rows in the highlight colour with
// white text. Rectangles leave out their right and bottom edge.
class ListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Remote text shown on one line: control characters become blanks.
    static QString printable(const QString &text);
};
