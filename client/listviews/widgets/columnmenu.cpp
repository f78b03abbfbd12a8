/*
 * Builds the column menu from the list's widths and titles at construction, so a new menu is
 * needed to reflect later changes. Choosing an item acts on the list directly.
 */
#include "columnmenu.h"

#include "listmodel.h"

#include <QPointer>

ColumnMenu::ColumnMenu(ListModel &list, QWidget *parent) : QMenu(QStringLiteral("vlvPopup"), parent)
{
    setObjectName(QStringLiteral("mnuPop"));
    const QList<int> widths = list.GetColumnWidths();
    // The handlers hold a guarded pointer, which becomes null if the list is destroyed while the
    // menu still exists.
    const QPointer<ListModel> model = &list;
    for (int column = 0; column < widths.size(); ++column) {
        const QString title = list.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        // A title is plain text, not a mnemonic.
        QAction *item = addAction(QString(title).replace(QLatin1Char('&'), QLatin1String("&&")));
        item->setObjectName(QStringLiteral("colHeader(%1)").arg(column));
        item->setCheckable(true);
        item->setChecked(widths.at(column) > 0);
        // Connected to triggered, which only a user's choice or an explicit trigger emits, not
        // setChecked().
        connect(item, &QAction::triggered, this, [model, column](bool checked) {
            if (!model)
                return;
            if (checked)
                model->ShowColumn(column);
            else
                model->HideColumn(column);
            model->RedrawVisibleRows();
        });
    }
}
