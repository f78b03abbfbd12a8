#include "framefit.h"

#include <QGroupBox>
#include <QTabWidget>

#include <algorithm>

namespace {

constexpr int LineRoom = 2; // a frame's line and the row beside it, inside its contents edge
constexpr int LineGap = 2;  // pixels kept free between a frame's top line and its controls

int grownHeight(QWidget *widget);

// The controls a dialog placed in a container; the parts of Qt's own controls are left out.
QList<QWidget *> placedChildren(QWidget *container)
{
    QList<QWidget *> placed;
    for (QWidget *child : container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QString name = child->objectName();
        if (!child->isWindow() && !name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            placed << child;
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return placed;
}

// Fits the children of a container, moves them down to `top` at least, and moves each one
// below a child that grew or moved down by as much; returns how much lower the lowest child
// now ends.
int settleChildren(QWidget *container, int top)
{
    struct Settled
    {
        QRect was;
        int shift;
        int growth;
    };
    const QList<QWidget *> children = placedChildren(container);
    if (children.isEmpty())
        return 0;
    const int firstShift = std::max(0, top - children.first()->y());
    QList<Settled> settled;
    int wasBottom = 0;
    int bottom = 0;
    for (QWidget *child : children) {
        const QRect was = child->geometry();
        const int growth = grownHeight(child);
        int shift = firstShift;
        for (const Settled &above : settled) {
            if (above.was.bottom() < was.top())
                shift = std::max(shift, above.shift + above.growth);
        }
        child->move(was.x(), was.y() + shift);
        settled.append({was, shift, growth});
        wasBottom = std::max(wasBottom, was.bottom());
        bottom = std::max(bottom, was.bottom() + shift + growth);
    }
    return bottom - wasBottom;
}

// Its controls below the top line, and a frame tall enough to hold them inside its lines.
int grownFrameHeight(QGroupBox *box)
{
    const QMargins lines =
        box->contentsMargins() + QMargins(LineRoom, LineRoom, LineRoom, LineRoom);
    int growth = std::max(0, settleChildren(box, lines.top() + LineGap));
    int lowest = 0;
    for (const QWidget *child : placedChildren(box))
        lowest = std::max(lowest, child->geometry().bottom());
    growth = std::max(growth, lowest + 1 + lines.bottom() - box->height());
    box->resize(box->width(), box->height() + growth);
    return growth;
}

// Fits what a widget holds; how much taller the widget became.
int grownHeight(QWidget *widget)
{
    if (auto *box = qobject_cast<QGroupBox *>(widget))
        return grownFrameHeight(box);
    if (auto *tabs = qobject_cast<QTabWidget *>(widget)) {
        int growth = 0;
        for (int i = 0; i < tabs->count(); ++i)
            growth = std::max(growth, grownHeight(tabs->widget(i)));
        tabs->resize(tabs->width(), tabs->height() + growth);
        return growth;
    }
    // A page of plain controls; any other control holds nothing of the dialog's.
    if (widget->metaObject() != &QWidget::staticMetaObject)
        return 0;
    const int growth = std::max(0, settleChildren(widget, 0));
    widget->resize(widget->width(), widget->height() + growth);
    return growth;
}

} // namespace

namespace FrameFit {

void fitFrames(QWidget *window)
{
    const int growth = std::max(0, settleChildren(window, 0));
    window->resize(window->width(), window->height() + growth);
}

} // namespace FrameFit
