#include "textfits.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

namespace {

// "&Open" shows as "Open"; "&&" shows one ampersand.
QString shownText(QString text)
{
    text.replace(QLatin1String("&&"), QChar(0x1));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    return text;
}

QString controlName(const QWidget *control)
{
    QString name = QString::fromLatin1(control->metaObject()->className());
    if (!control->objectName().isEmpty())
        name += QLatin1Char(' ') + control->objectName();
    for (const QWidget *parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        if (!parent->objectName().isEmpty() &&
            !parent->objectName().startsWith(QLatin1String("qt_")))
            name += QLatin1String(" in ") + parent->objectName();
    }
    return name;
}

// The size a text takes when drawn as Qt's controls draw theirs.
QSize textSize(const QFont &font, const QString &text)
{
    const QRect page(0, 0, 1 << 20, 1 << 20);
    return QFontMetrics(font).boundingRect(page, Qt::TextShowMnemonic, text).size();
}

// Where a text of `needed` size stands in `room` (control coordinates) by its alignment.
QRect placedText(const QRect &room, QSize needed, Qt::Alignment alignment)
{
    QRect placed(room.topLeft(), needed);
    if (alignment & Qt::AlignRight)
        placed.moveRight(room.right());
    else if (alignment & Qt::AlignHCenter)
        placed.moveLeft(room.left() + (room.width() - needed.width()) / 2);
    return placed;
}

// Where a label shows its text: the room it gives it, the text's size and its alignment.
struct LabelText
{
    QRect room;
    QSize needed;
    Qt::Alignment alignment;
};

LabelText labelText(const QLabel *label)
{
    const int margins = 2 * label->margin() + qMax(label->indent(), 0);
    const QRect room = label->contentsRect().adjusted(0, 0, -margins, -margins);
    QSize needed;
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        if (label->wordWrap())
            document.setTextWidth(room.width());
        needed = QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
    } else if (label->wordWrap()) {
        const QFontMetrics metrics(label->font());
        needed = metrics
                     .boundingRect(QRect(QPoint(), QSize(room.width(), 1 << 20)),
                                   Qt::TextWordWrap | int(label->alignment()), label->text())
                     .size();
    } else {
        needed = textSize(label->font(), label->text());
    }
    return {room, needed, label->alignment()};
}

bool showsText(const QLabel *label)
{
    return !label->text().trimmed().isEmpty();
}

// What a control beside a text takes of its parent: a label its text, a button or an input
// box all of it; frames, lists and other backgrounds take nothing a text could run into.
QRect occupied(const QWidget *sibling)
{
    if (const auto *label = qobject_cast<const QLabel *>(sibling)) {
        if (!showsText(label))
            return {};
        const LabelText text = labelText(label);
        return placedText(text.room, text.needed, text.alignment).translated(label->pos());
    }
    // A check box or radio button: its mark and its text.
    if (qobject_cast<const QCheckBox *>(sibling) || qobject_cast<const QRadioButton *>(sibling)) {
        const auto *button = static_cast<const QAbstractButton *>(sibling);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool check = qobject_cast<const QCheckBox *>(button);
        const QRect mark = button->style()->subElementRect(check ? QStyle::SE_CheckBoxIndicator
                                                                 : QStyle::SE_RadioButtonIndicator,
                                                           &option, button);
        const QRect room = button->style()->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, button);
        const QRect text =
            placedText(room, textSize(button->font(), button->text()), Qt::AlignLeft);
        return mark.united(text).translated(button->pos());
    }
    const bool control = qobject_cast<const QAbstractButton *>(sibling) ||
                         qobject_cast<const QLineEdit *>(sibling) ||
                         qobject_cast<const QComboBox *>(sibling) ||
                         qobject_cast<const QAbstractSpinBox *>(sibling);
    return control ? sibling->geometry() : QRect();
}

// A visible control beside this one that the text runs into.
const QWidget *runsInto(const QWidget *control, const QRect &text)
{
    const QWidget *parent = control->parentWidget();
    if (!parent)
        return nullptr;
    const QRect inParent = text.translated(control->pos());
    for (const QWidget *sibling : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (sibling != control && sibling->isVisible() && !sibling->isWindow() &&
            occupied(sibling).intersects(inParent))
            return sibling;
    }
    return nullptr;
}

// A text fits when its room holds it and it runs into no other control.
std::optional<TextMisfit> misfitIn(const QWidget *control, const QString &text, QSize needed,
                                   const QRect &room, Qt::Alignment alignment = Qt::AlignLeft)
{
    if (needed.width() > room.width() || needed.height() > room.height())
        return TextMisfit{controlName(control), text, needed, room.size(), {}};
    if (const QWidget *other = runsInto(control, placedText(room, needed, alignment)))
        return TextMisfit{controlName(control), text, needed, room.size(), controlName(other)};
    return std::nullopt;
}

std::optional<TextMisfit> labelMisfit(const QLabel *label)
{
    if (!showsText(label))
        return std::nullopt;
    const LabelText text = labelText(label);
    return misfitIn(label, label->text(), text.needed, text.room, text.alignment);
}

// The room a push button, check box or radio button gives its text, from the style.
std::optional<TextMisfit> buttonMisfit(const QAbstractButton *button)
{
    if (button->text().isEmpty())
        return std::nullopt;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QRect room;
    int iconRoom = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    if (qobject_cast<const QCheckBox *>(button)) {
        room = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
    } else if (qobject_cast<const QRadioButton *>(button)) {
        room = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
    } else if (qobject_cast<const QPushButton *>(button)) {
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        if (!button->icon().isNull())
            iconRoom = button->iconSize().width() + 4;
        alignment = Qt::AlignHCenter;
    } else if (const auto *tool = qobject_cast<const QToolButton *>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return std::nullopt;
        return misfitIn(button, shownText(button->text()), tool->sizeHint(), tool->rect());
    } else {
        return std::nullopt;
    }
    QSize needed = textSize(button->font(), button->text());
    needed.rwidth() += iconRoom;
    return misfitIn(button, shownText(button->text()), needed, room, alignment);
}

// A group box's title must end before the box's right edge.
std::optional<TextMisfit> groupBoxMisfit(const QGroupBox *box)
{
    if (box->title().isEmpty())
        return std::nullopt;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const QSize needed(label.right() + 1, label.height());
    if (needed.width() <= box->width())
        return std::nullopt;
    return TextMisfit{controlName(box), shownText(box->title()), needed, box->size(), {}};
}

// A spin box's minimum size hint is what its longest value and its arrows take.
std::optional<TextMisfit> spinBoxMisfit(const QAbstractSpinBox *box)
{
    const QSize needed = box->minimumSizeHint();
    if (needed.width() <= box->width() && needed.height() <= box->height())
        return std::nullopt;
    return TextMisfit{controlName(box), box->text(), needed, box->size(), {}};
}

// Tabs that do not all fit scroll behind arrows, so some are out of sight. `holder` is the
// bar's tab widget, or the bar itself when it stands alone.
std::optional<TextMisfit> tabsMisfit(const QTabBar *bar, const QWidget *holder)
{
    const int needed = bar->sizeHint().width();
    if (needed <= holder->width())
        return std::nullopt;
    QStringList titles;
    for (int i = 0; i < bar->count(); ++i)
        titles << shownText(bar->tabText(i));
    return TextMisfit{controlName(holder),
                      titles.join(QLatin1String(" | ")),
                      QSize(needed, 0),
                      QSize(holder->width(), 0),
                      {}};
}

std::optional<TextMisfit> controlMisfit(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return labelMisfit(label);
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return buttonMisfit(button);
    if (const auto *box = qobject_cast<const QGroupBox *>(widget))
        return groupBoxMisfit(box);
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return spinBoxMisfit(spin);
    if (const auto *tabs = qobject_cast<const QTabWidget *>(widget))
        return tabsMisfit(tabs->tabBar(), tabs);
    if (const auto *bar = qobject_cast<const QTabBar *>(widget);
        bar && !qobject_cast<const QTabWidget *>(bar->parentWidget()))
        return tabsMisfit(bar, bar);
    return std::nullopt;
}

} // namespace

std::optional<TextMisfit> textMisfit(const QWidget *control, const QString &text, const QFont &font,
                                     const QRect &room)
{
    return misfitIn(control, shownText(text), textSize(font, text), room);
}

std::optional<TextMisfit> lineEditMisfit(const QLineEdit *box)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    // The box keeps a margin of 2 pixels on either side of its text.
    const QRect room = box->style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, box)
                           .marginsRemoved(box->textMargins())
                           .adjusted(2, 0, -2, 0);
    return misfitIn(box, box->text(), textSize(box->font(), box->text()), room, box->alignment());
}

namespace {

// root and every widget under it that shows when root does.
QList<const QWidget *> shownWidgets(const QWidget *root)
{
    QList<const QWidget *> widgets{root};
    for (const QWidget *child : root->findChildren<QWidget *>()) {
        if (child->isVisibleTo(root))
            widgets << child;
    }
    return widgets;
}

// Within a group box's frame, or a plain frame that draws a box: the room inside its lines,
// which run just inside the edge of its contents (a group box's top one a row below it).
std::optional<QRect> insideFrameLines(const QWidget *widget)
{
    const auto *frame = qobject_cast<const QFrame *>(widget);
    const bool drawsBox = frame && frame->metaObject() == &QFrame::staticMetaObject &&
                          frame->frameShape() != QFrame::NoFrame &&
                          frame->frameShape() != QFrame::HLine &&
                          frame->frameShape() != QFrame::VLine;
    if (!drawsBox && !qobject_cast<const QGroupBox *>(widget))
        return std::nullopt;
    constexpr int LineRoom = 2;
    return widget->contentsRect().marginsRemoved(QMargins(LineRoom, LineRoom, LineRoom, LineRoom));
}

// The controls a frame holds must stand clear of its lines.
QStringList controlsCrossingFrame(const QWidget *frame, const QRect &inside)
{
    QStringList crossings;
    for (const QWidget *control : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!control->isVisibleTo(frame) || control->isWindow() ||
            inside.contains(control->geometry()))
            continue;
        const QRect at = control->geometry();
        crossings << QStringLiteral("%1 at %2,%3 %4x%5 is not inside the frame's lines %6,%7 %8x%9")
                         .arg(controlName(control))
                         .arg(at.x())
                         .arg(at.y())
                         .arg(at.width())
                         .arg(at.height())
                         .arg(inside.x())
                         .arg(inside.y())
                         .arg(inside.width())
                         .arg(inside.height());
    }
    return crossings;
}

// The lines a text shows in: its own line ends, and with word wrap the breaks of the width.
QStringList shownLines(const QString &text, const QFont &font, int width, bool wordWrap)
{
    QString shown = text;
    shown.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(wordWrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << shown.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// A line of a label or button that starts with a colon: the text broke before it.
std::optional<QString> colonAlone(const QWidget *widget)
{
    QStringList lines;
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        if (!showsText(label) || label->textFormat() == Qt::RichText)
            return std::nullopt;
        lines = shownLines(label->text(), label->font(), labelText(label).room.width(),
                           label->wordWrap());
    } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        lines = shownLines(shownText(button->text()), button->font(), QWIDGETSIZE_MAX, false);
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].trimmed().startsWith(u':'))
            return QStringLiteral("%1 \"%2\" breaks before its colon")
                .arg(controlName(widget), lines.join(u'|'));
    }
    return std::nullopt;
}

} // namespace

QList<TextMisfit> textMisfits(const QWidget *root)
{
    QList<TextMisfit> misfits;
    for (const QWidget *widget : shownWidgets(root)) {
        if (const auto misfit = controlMisfit(widget))
            misfits << *misfit;
    }
    return misfits;
}

QStringList frameCrossings(const QWidget *root)
{
    QStringList crossings;
    for (const QWidget *widget : shownWidgets(root)) {
        if (const std::optional<QRect> inside = insideFrameLines(widget))
            crossings << controlsCrossingFrame(widget, *inside);
    }
    return crossings;
}

QStringList colonsAlone(const QWidget *root)
{
    QStringList breaks;
    for (const QWidget *widget : shownWidgets(root)) {
        if (const auto found = colonAlone(widget))
            breaks << *found;
    }
    return breaks;
}

QString describeMisfits(const QList<TextMisfit> &misfits)
{
    QStringList lines;
    for (const TextMisfit &misfit : misfits) {
        QString line = QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
                           .arg(misfit.control, misfit.text)
                           .arg(misfit.needed.width())
                           .arg(misfit.needed.height())
                           .arg(misfit.available.width())
                           .arg(misfit.available.height());
        if (!misfit.runsInto.isEmpty())
            line += QStringLiteral(", runs into ") + misfit.runsInto;
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}
