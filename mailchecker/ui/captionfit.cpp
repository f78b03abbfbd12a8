#include "captionfit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

constexpr int Gap = 4;            // pixels kept free between two controls
constexpr int SlackRows = 3;      // rows two controls may share without standing side by side
constexpr int SmallestFont = 8;   // pixels: a text is never set smaller
constexpr double MostScale = 1.5; // the layout grows to half as wide again at the most

bool sameRows(const QWidget *a, const QWidget *b)
{
    return a->y() + SlackRows <= b->geometry().bottom() &&
           b->y() + SlackRows <= a->geometry().bottom();
}

QList<QWidget *> siblingsOnTheRows(const QWidget *control)
{
    QList<QWidget *> found;
    for (QWidget *sibling :
         control->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (sibling != control && !sibling->isHidden() && sameRows(sibling, control))
            found << sibling;
    }
    return found;
}

// The right edge a control may reach: the nearest control to its right, or its frame.
int rightLimit(const QWidget *control)
{
    int limit = control->parentWidget()->width() - Gap;
    for (const QWidget *sibling : siblingsOnTheRows(control)) {
        if (sibling->x() > control->x())
            limit = std::min(limit, sibling->x() - Gap);
    }
    return limit;
}

// The left edge a right-aligned control may reach.
int leftLimit(const QWidget *control)
{
    int limit = Gap;
    for (const QWidget *sibling : siblingsOnTheRows(control)) {
        if (sibling->geometry().right() < control->geometry().right())
            limit = std::max(limit, sibling->geometry().right() + 1 + Gap);
    }
    return limit;
}

// Labels that do not wrap, check boxes, radio buttons and group boxes with a caption.
bool hasCaption(const QWidget *control)
{
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return !label->wordWrap() && !label->text().isEmpty();
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return (qobject_cast<const QCheckBox *>(button) ||
                qobject_cast<const QRadioButton *>(button)) &&
               !button->text().isEmpty();
    if (const auto *box = qobject_cast<const QGroupBox *>(control))
        return !box->title().isEmpty();
    return false;
}

bool isRightAligned(const QWidget *control)
{
    const auto *label = qobject_cast<const QLabel *>(control);
    return label && (label->alignment() & Qt::AlignRight);
}

// The width a control needs for its caption, with the room its style gives the caption.
int wantedWidth(const QWidget *control)
{
    if (const auto *box = qobject_cast<const QGroupBox *>(control))
        return box->minimumSizeHint().width();
    const auto *button = qobject_cast<const QAbstractButton *>(control);
    if (!button)
        return control->sizeHint().width();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const auto element = qobject_cast<const QCheckBox *>(button) ? QStyle::SE_CheckBoxContents
                                                                 : QStyle::SE_RadioButtonContents;
    const QRect room = button->style()->subElementRect(element, &option, button);
    const int text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
    return text + button->width() - room.width();
}

// The width a value box needs for its widest value, with its frame and margins as its size
// hint counts them.
int wantedWidth(const CaptionFit::ValueBox &value)
{
    const QFontMetrics metrics = value.box->fontMetrics();
    const int chrome = value.box->sizeHint().width() - metrics.horizontalAdvance(u'x') * 17;
    return metrics.horizontalAdvance(value.widest) + chrome;
}

// The room a control's text may take without running into its neighbours.
int freeRoom(const QWidget *control)
{
    if (qobject_cast<const QGroupBox *>(control))
        return control->width();
    if (isRightAligned(control))
        return control->geometry().right() + 1 - leftLimit(control);
    return rightLimit(control) - control->x();
}

// A right-aligned label keeps its right edge and spans its text.
void spanText(QWidget *label)
{
    const int right = label->geometry().right();
    const int left = std::max(leftLimit(label), right + 1 - wantedWidth(label));
    label->setGeometry(left, label->y(), right + 1 - left, label->height());
}

void fitRightwards(QWidget *control, int wanted)
{
    const int free = rightLimit(control) - control->x();
    const int width = std::max(std::min(wanted, free), std::min(control->width(), free));
    control->resize(width, control->height());
}

void shrinkFontToFit(QWidget *control)
{
    QFont font = control->font();
    int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    while (wantedWidth(control) > control->width() && size > SmallestFont) {
        font.setPixelSize(--size);
        control->setFont(font);
    }
}

// The controls and pages a dialog named; the parts of Qt's own controls are left to them.
QList<QWidget *> placedControls(QWidget *window)
{
    QList<QWidget *> placed;
    for (QWidget *control : window->findChildren<QWidget *>()) {
        const QString name = control->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            placed << control;
    }
    return placed;
}

void widenLayout(QWidget *window, const QList<QWidget *> &placed, double scale)
{
    // Parents first, so that each control widens into a parent already wide enough.
    for (QWidget *control : placed) {
        const QRect was = control->geometry();
        const int left = qRound(was.left() * scale);
        control->setGeometry(left, was.top(), qRound((was.right() + 1) * scale) - left,
                             was.height());
    }
    window->resize(qRound(window->width() * scale), window->height());
}

} // namespace

namespace CaptionFit {

void fitCaptions(QWidget *window, const QList<ValueBox> &valueBoxes)
{
    const QList<QWidget *> placed = placedControls(window);
    QList<QWidget *> captioned;
    for (QWidget *control : placed) {
        if (hasCaption(control))
            captioned << control;
    }
    for (QWidget *control : captioned) {
        if (isRightAligned(control))
            spanText(control);
    }

    double scale = 1.0;
    for (QWidget *control : captioned)
        scale = std::max(scale, double(wantedWidth(control)) / std::max(freeRoom(control), 1));
    for (const ValueBox &value : valueBoxes)
        scale = std::max(scale, double(wantedWidth(value)) / std::max(freeRoom(value.box), 1));
    if (scale > 1.0)
        widenLayout(window, placed, std::min(scale, MostScale));

    for (QWidget *control : captioned) {
        if (isRightAligned(control))
            spanText(control);
        else
            fitRightwards(control, wantedWidth(control));
        shrinkFontToFit(control);
    }
    for (const ValueBox &value : valueBoxes)
        fitRightwards(value.box, wantedWidth(value));
}

} // namespace CaptionFit
