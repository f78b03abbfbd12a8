#pragma once

#include <QStyledItemDelegate>

// Draws each character of a title as a symbol, so the title cannot be read; the check box,
// the selection and the length stay as they are.
class ScrambleDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QString scrambled(const QString &text);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
