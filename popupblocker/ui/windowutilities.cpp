/*
 * Widget helpers that keep no state of their own: what SetFlatButtons() must remember is stored on
 * the button itself. Widget sizes are taken in pixels, while the frame sizes are returned in
 * twips.
 */
#include "windowutilities.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVariant>

namespace {

constexpr char SavedStyle[] = "SED_OLDSTYLE";

const QString FlatEdge = QStringLiteral(
    "QPushButton { border: 1px solid; border-color: palette(dark) palette(light) "
    "palette(light) palette(dark); background: palette(button); padding: 2px; }"
    "QPushButton:pressed { border-color: palette(shadow) palette(light) palette(light) "
    "palette(shadow); }");

} // namespace

void AutoSizeColumns(QTableView *list)
{
    if (!list->model())
        return;
    const int columns = list->model()->columnCount();
    for (int column = 0; column < columns; ++column)
        list->resizeColumnToContents(column);
    list->horizontalHeader()->setStretchLastSection(true);
}

QScreen *centringScreen(const QWidget &dialog)
{
    // The parent may be a widget inside a window, so its top-level window is asked.
    if (const QWidget *owner = dialog.parentWidget())
        return owner->window()->screen();
    return QGuiApplication::primaryScreen();
}

void HookMinSize(QWidget *window, int minimumWidth, int minimumHeight)
{
    window->setMinimumSize(minimumWidth, minimumHeight);
    // Worked out once: the limit stays the same if the window later moves to another screen.
    if (QScreen *screen = window->screen())
        window->setMaximumSize(screen->size());
}

void SetFlatButtons(QWidget *form, int mode)
{
    if (mode != -1 && mode != 0)
        return;
    // The search goes through nested containers too.
    for (QPushButton *button : form->findChildren<QPushButton *>()) {
        // An invalid value means that the button has no flat edge from here.
        const QVariant saved = button->property(SavedStyle);
        if (mode == -1) {
            // A second attachment keeps the look saved at the first.
            if (!saved.isValid())
                button->setProperty(SavedStyle, button->styleSheet());
            button->setStyleSheet(FlatEdge);
        } else if (saved.isValid()) {
            button->setStyleSheet(saved.toString());
            // Setting an invalid value removes the property, so the next attachment saves the look
            // afresh.
            button->setProperty(SavedStyle, QVariant());
        }
    }
}

int NonClientHeight(QWidget *window)
{
    // A frame 28 pixels taller than its contents gives 28 * 15 = 420.
    return (window->frameGeometry().height() - window->geometry().height()) * TwipsPerPixel;
}

int NonClientWidth(QWidget *window)
{
    return (window->frameGeometry().width() - window->geometry().width()) * TwipsPerPixel;
}
