/*
 * Builds the graph's popup menu and carries out its choices. A right-button release on the legend
 * frame or a widget inside it reaches eventFilter, which has ShowGraphMenu refresh the speed ticks
 * and open the menu. The items pass their index to a click handler, which changes the window's
 * graph or the speed unit. Menu index, line number and colour part are three separate numberings,
 * tied together by lineOf and colourPartOf.
 */
#include "graphcontrols.h"

#include "cgrapher.h"
#include "controlarrayname.h"
#include "frm_main.h"
#include "frmoptions.h"
#include "globals.h"
#include "graphframe.h"
#include "mainwindowoptionslink.h"
#include "prompt.h"
#include "speedunit.h"

#include <QAction>
#include <QColor>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>

namespace {

// The items of "&View" and "&Change Colors" in menu order; "-" is a separator.
const char *const LineItems[] = {"&Incoming Messaging",
                                 "&Outgoing Messaging",
                                 "Total &Messaging",
                                 "-",
                                 "&Downloads",
                                 "&Uploads",
                                 "Total &Transfers",
                                 "-",
                                 "Tota&l",
                                 "-",
                                 "&Grid Lines"};

// A separator is an action too, so it fills a slot in the item arrays and the menu indexes stay in
// step with the caption list.
QAction *addItem(QMenu *menu, const char *caption)
{
    return QLatin1String(caption) == QLatin1String("-") ? menu->addSeparator()
                                                        : menu->addAction(QLatin1String(caption));
}

// The graph keeps colours with red in the lowest byte, the colour chooser as 0xRRGGBB.
quint32 chooserColour(qint32 stored)
{
    // rgb() sets the top byte to full alpha; the mask removes it, leaving the 0xRRGGBB the chooser
    // works with.
    return cGrapher::toColour(stored).rgb() & 0xFFFFFFu;
}

// The reverse of chooserColour: 0xFF8000 (red 255, green 128, blue 0) becomes 255 + 128 * 256 =
// 33023, or 0x0080FF.
qint32 storedColour(quint32 chosen)
{
    const QColor colour = QColor::fromRgb(chosen);
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

} // namespace

GraphControls::GraphControls(frm_Main &window) : QObject(&window), m_window(window)
{
    createMenu();
    GraphFrame &frame = window.picLegend();
    frame.installEventFilter(this);
    // findChildren searches at any depth but finds just the widgets that exist now; one added to
    // the frame later gets no filter.
    for (QWidget *child : frame.findChildren<QWidget *>())
        child->installEventFilter(this);
}

void GraphControls::createMenu()
{
    m_menu = new QMenu(QStringLiteral("Graph"), &m_window);
    m_menu->setObjectName(QStringLiteral("mnuGraphPop"));
    QMenu *view = m_menu->addMenu(QStringLiteral("&View"));
    for (int i = 0; i < int(m_mnuViewGraph.size()); ++i) {
        QAction *item = addItem(view, LineItems[i]);
        item->setObjectName(indexed("mnuViewGraph", i));
        item->setCheckable(true);
        // Qt has already flipped a checkable action when triggered arrives. That flip is undone
        // first, so that mnuViewGraph_Click makes the one change that counts; without this the two
        // flips would cancel out. The handler thus also works when it is called directly.
        connect(item, &QAction::triggered, this, [this, item, i] {
            // The click toggles the tick itself.
            item->toggle();
            mnuViewGraph_Click(i);
        });
        m_mnuViewGraph.at(size_t(i)) = item;
    }
    QMenu *colours = m_menu->addMenu(QStringLiteral("&Change Colors"));
    for (int i = 0; i < int(m_mnuGraphColor.size()); ++i) {
        // The first ten captions are shared with "&View"; index 10 is the foreground instead of
        // the grid lines, and index 11, the background, has no counterpart there.
        QAction *item = addItem(colours, i < 10    ? LineItems[i]
                                         : i == 10 ? "&Foreground"
                                                   : "&Background");
        item->setObjectName(indexed("mnuGraphColor", i));
        connect(item, &QAction::triggered, this, [this, i] { mnuGraphColor_Click(i); });
        m_mnuGraphColor.at(size_t(i)) = item;
    }
    QMenu *speed = m_menu->addMenu(QStringLiteral("&Speed Display"));
    const char *units[] = {"B&ytes", "B&its"};
    for (int i = 0; i < 2; ++i) {
        QAction *item = speed->addAction(QLatin1String(units[i]));
        item->setObjectName(indexed("mnuDisplaySpeedType", i));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, i] { mnuDisplaySpeedType_Click(i); });
        m_mnuDisplaySpeedType.at(size_t(i)) = item;
    }
    QAction *hide = m_menu->addAction(QStringLiteral("&Hide Me"));
    // 3 is this item's own index in m_mnuGraphs, filled just below.
    connect(hide, &QAction::triggered, &m_window, [this] { m_window.mnuGraphs_Click(3); });
    m_mnuGraphs = {view->menuAction(), colours->menuAction(), speed->menuAction(), hide};
    for (int i = 0; i < int(m_mnuGraphs.size()); ++i)
        m_mnuGraphs.at(size_t(i))->setObjectName(indexed("mnuGraphs", i));
}

QAction *GraphControls::mnuViewGraph(int index) const
{
    return index >= 0 && index < int(m_mnuViewGraph.size()) ? m_mnuViewGraph.at(size_t(index))
                                                            : nullptr;
}

QAction *GraphControls::mnuGraphColor(int index) const
{
    return index >= 0 && index < int(m_mnuGraphColor.size()) ? m_mnuGraphColor.at(size_t(index))
                                                             : nullptr;
}

QAction *GraphControls::mnuDisplaySpeedType(int index) const
{
    return index >= 0 && index < 2 ? m_mnuDisplaySpeedType.at(size_t(index)) : nullptr;
}

int GraphControls::lineOf(int menuIndex)
{
    static constexpr int Lines[] = {0, 1, 2, -1, 3, 4, 5, -1, 6, -1, cGrapher::GridLine};
    return menuIndex >= 0 && menuIndex < int(std::size(Lines)) ? Lines[menuIndex] : -1;
}

int GraphControls::colourPartOf(int menuIndex)
{
    // The colour index differs from the line for the total and the transfer lines.
    static constexpr int Parts[] = {
        0, 1, 4, -1, 2, 3, 5, -1, 6, -1, cGrapher::GridPart, cGrapher::BackgroundPart};
    return menuIndex >= 0 && menuIndex < int(std::size(Parts)) ? Parts[menuIndex] : -1;
}

void GraphControls::ShowGraphMenu(Qt::MouseButton button, const QPoint &globalPos)
{
    if (button != Qt::RightButton)
        return;
    // The ticks are set anew at each opening, because the setting can differ from what the menu
    // last showed. A value other than 1 counts as bytes. The two items are in no action group, so
    // both ticks are set by hand.
    const int format = globals().SpeedFormat == 1 ? 1 : 0;
    m_mnuDisplaySpeedType.at(size_t(format))->setChecked(true);
    m_mnuDisplaySpeedType.at(size_t(1 - format))->setChecked(false);
    m_menu->popup(globalPos);
}

void GraphControls::mnuViewGraph_Click(int Index)
{
    QAction *item = mnuViewGraph(Index);
    if (!item)
        return;
    // The new tick is the new state of the line, so it has to be flipped before setLineEnables
    // reads it.
    item->setChecked(!item->isChecked());
    const int line = lineOf(Index);
    if (line < 0)
        return;
    m_window.TheGraph().setLineEnables(line, item->isChecked());
    // The legend shows the lines drawn.
    m_window.picLegend().refresh();
}

void GraphControls::mnuGraphColor_Click(int Index)
{
    const int part = colourPartOf(Index);
    if (part < 0)
        return;
    Prompt::ColourQuestion question;
    question.colour = chooserColour(m_window.TheGraph().LineColor(part));
    // The answer comes through a callback, which holds a guarded pointer instead of this: if the
    // window is gone by then, the pointer is null and the colour is dropped. A cancel arrives as
    // an empty optional.
    QPointer<frm_Main> window(&m_window);
    Prompt::chooseColour(question, [window, part](const std::optional<quint32> &chosen) {
        if (window && chosen)
            window->TheGraph().setLineColor(part, storedColour(*chosen));
    });
}

void GraphControls::mnuDisplaySpeedType_Click(int Index)
{
    // The index is used as a subscript below, and 1 - Index names the other item, so nothing but 0
    // and 1 may pass.
    if (Index != 0 && Index != 1)
        return;
    m_mnuDisplaySpeedType.at(size_t(Index))->setChecked(true);
    m_mnuDisplaySpeedType.at(size_t(1 - Index))->setChecked(false);
    // The options dialog shows the same unit.
    if (auto *options = qobject_cast<frmOptions *>(m_window.optionsDialog()))
        options->controls().optSpeedDisplay.at(size_t(Index))->setChecked(true);
    MainWindowOptionsLink link(m_window);
    // The flag is true for bits, the item at index 1.
    SpeedUnit::apply(link, Index == 1);
}

bool GraphControls::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    // The cast relies on the type test above, which lets nothing but a mouse release through.
    const auto *mouse = static_cast<QMouseEvent *>(event);
    ShowGraphMenu(mouse->button(), mouse->globalPosition().toPoint());
    // One release opens one menu: the frame holding the label does not see it again.
    return mouse->button() == Qt::RightButton;
}
