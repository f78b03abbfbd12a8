#include "textfits.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>

#include <optional>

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

std::optional<TextMisfit> misfitOf(const QWidget *control, const QString &text, QSize needed,
                                   QSize available)
{
    if (needed.width() <= available.width() && needed.height() <= available.height())
        return std::nullopt;
    return TextMisfit{controlName(control), text, needed, available};
}

QSize textSize(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    return metrics.size(Qt::TextShowMnemonic, text);
}

std::optional<TextMisfit> labelMisfit(const QLabel *label)
{
    if (label->text().isEmpty())
        return std::nullopt;
    const int margins = 2 * label->margin() + qMax(label->indent(), 0);
    const QSize room = label->contentsRect().size() - QSize(margins, margins);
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
    return misfitOf(label, label->text(), needed, room);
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
    if (qobject_cast<const QCheckBox *>(button)) {
        room = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
    } else if (qobject_cast<const QRadioButton *>(button)) {
        room = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
    } else if (qobject_cast<const QPushButton *>(button)) {
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        if (!button->icon().isNull())
            iconRoom = button->iconSize().width() + 4;
    } else if (const auto *tool = qobject_cast<const QToolButton *>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return std::nullopt;
        return misfitOf(button, button->text(), tool->sizeHint(), tool->size());
    } else {
        return std::nullopt;
    }
    QSize needed = textSize(button->font(), button->text());
    needed.rwidth() += iconRoom;
    return misfitOf(button, shownText(button->text()), needed, room.size());
}

std::optional<TextMisfit> groupBoxMisfit(const QGroupBox *box)
{
    if (box->title().isEmpty())
        return std::nullopt;
    const QFontMetrics metrics(box->font());
    const int needed = metrics.horizontalAdvance(shownText(box->title())) + metrics.height();
    return misfitOf(box, shownText(box->title()), QSize(needed, metrics.height()),
                    QSize(box->width(), box->height()));
}

// A spin box's minimum size hint is what its longest value and its arrows take.
std::optional<TextMisfit> spinBoxMisfit(const QAbstractSpinBox *box)
{
    return misfitOf(box, box->text(), box->minimumSizeHint(), box->size());
}

// Tabs that do not all fit scroll behind arrows, so some are out of sight.
std::optional<TextMisfit> tabsMisfit(const QTabWidget *tabs)
{
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << shownText(tabs->tabText(i));
    const QSize needed(tabs->tabBar()->sizeHint().width(), tabs->tabBar()->sizeHint().height());
    return misfitOf(tabs, titles.join(QLatin1String(" | ")), QSize(needed.width(), 0),
                    QSize(tabs->width(), 0));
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
        return tabsMisfit(tabs);
    return std::nullopt;
}

} // namespace

std::optional<TextMisfit> textMisfit(const QWidget *control, const QString &text, const QFont &font,
                                     const QRect &room)
{
    return misfitOf(control, shownText(text), textSize(font, text), room.size());
}

QList<TextMisfit> textMisfits(const QWidget *root)
{
    QList<TextMisfit> misfits;
    QList<const QWidget *> widgets{root};
    for (QWidget *child : root->findChildren<QWidget *>())
        widgets << child;
    for (const QWidget *widget : widgets) {
        if (widget != root && !widget->isVisibleTo(root))
            continue;
        if (const auto misfit = controlMisfit(widget))
            misfits << *misfit;
    }
    return misfits;
}

QString describeMisfits(const QList<TextMisfit> &misfits)
{
    QStringList lines;
    for (const TextMisfit &misfit : misfits)
        lines << QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
                     .arg(misfit.control, misfit.text)
                     .arg(misfit.needed.width())
                     .arg(misfit.needed.height())
                     .arg(misfit.available.width())
                     .arg(misfit.available.height());
    return lines.join(QLatin1Char('\n'));
}
