/*
 * Lays out six group boxes of captions and value labels on a sheet inside a scroll area, and fills
 * them from a StatsScreen. The free function group builds a box from a table of rows and stores
 * each value label in m_values under the index the table gives, which is the same index showTexts
 * uses to fetch its text. Positions in the tables are twips and become pixels when a widget is
 * placed. User input leaves as two signals, viewChanged from the radio buttons and
 * breakdownRequested from the link, and the frame does not act on either itself.
 */
#include "statsframe.h"

#include "statsscreen.h"
#include "twipsfloor.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollArea>

namespace {

constexpr int RowHeight = twFloor(195);
// A count, size or rate cell shows 999,999,999,999 whole; a share cell 100%.
constexpr int FigureWidth = 1440;
constexpr int ShareWidth = 600;

// One line of a group. The values are label indexes given in the order of the group's columns, so
// there may be fewer of them than columns but not more. The list does not own its numbers: a Row
// is meant to be used within the call it is written in.
struct Row
{
    const char *caption;
    std::initializer_list<int> values;
    int top;
};

// Everything but the rows that group needs to build a box. All measures are twips, and captionLeft
// and the columns count from the box's own left edge.
struct Group
{
    const char *caption;
    QRect twips;
    std::initializer_list<int> columns; // value columns' left edges
    int captionLeft;
    int valueWidth;
};

// A group frame with a caption per row and its value labels in the columns.
QGroupBox *group(QWidget *parent, const Group &g, const std::initializer_list<Row> &rows,
                 std::array<QLabel *, 90> &values)
{
    auto *box = new QGroupBox(QString::fromLatin1(g.caption), parent);
    box->setGeometry(twFloor(g.twips.x()), twFloor(g.twips.y()), twFloor(g.twips.width()),
                     twFloor(g.twips.height()));
    for (const Row &row : rows) {
        auto *caption = new QLabel(QString::fromLatin1(row.caption), box);
        // Full width: the right-aligned values stand over its empty end.
        caption->setGeometry(twFloor(g.captionLeft), twFloor(row.top),
                             twFloor(g.twips.width() - g.captionLeft), RowHeight);
        // Advances in step with the row's values and is not checked against the end of the
        // columns. In the messages group, the third value of "Ping", 38, lands at the third
        // column, 4620.
        auto column = g.columns.begin();
        for (const int index : row.values) {
            const int left = *column++;
            auto *value = new QLabel(QStringLiteral("--"), box);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setGeometry(twFloor(left), twFloor(row.top), twFloor(g.valueWidth), RowHeight);
            value->setObjectName(QStringLiteral("lblStatsValue(%1)").arg(index));
            // Each index may stand in one table only; a second use would replace the pointer here
            // and leave the first label without updates.
            values[size_t(index)] = value;
        }
    }
    return box;
}

// Rows top to bottom, from the first row's top, a row height apart.
constexpr int rowTop(int first, int row)
{
    // A step of 270 is 18 pixels, and a label is 13 high, which leaves 5 between rows. Row 6 from
    // 300 starts at 1920.
    return first + 270 * row;
}

} // namespace

StatsFrame::StatsFrame(QWidget *parent)
    : QGroupBox(QStringLiteral("Statistics"), parent),
      m_link(new QLabel(QStringLiteral("View Message Breakdown"))), m_area(new QScrollArea(this)),
      m_sheet(new QWidget(this))
{
    // The groups lie on a sheet of their designed size; a frame narrower or lower than that
    // scrolls it instead of cutting figures off. Both are see-through: the frame's own look
    // stays behind them.
    m_area->setObjectName(QStringLiteral("statsArea"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->viewport()->setAutoFillBackground(false);
    m_sheet->setObjectName(QStringLiteral("statsSheet"));
    QGroupBox *messages = group(m_sheet,
                                {"Gnutella Messages",
                                 {120, 210, 10050, 2415},
                                 {2460, 3960, 4620, 6300, 7800, 8460},
                                 1350,
                                 ShareWidth},
                                {{"Total", {0, 31, 37, 7, 43, 49}, 570},
                                 {"Ping", {1, 32, 38, 8, 44, 50}, 960},
                                 {"Pong", {2, 33, 39, 9, 45, 51}, 1230},
                                 {"Search", {3, 34, 40, 10, 46, 52}, 1500},
                                 {"Search Hit", {4, 35, 41, 11, 47, 53}, 1770},
                                 {"Push", {5, 36, 42, 12, 48, 54}, 2040}},
                                m_values);
    // Counts and rates are wider than the shares between them.
    for (int row = 0; row < 6; ++row) {
        // The four offsets pick the first, third, fourth and sixth columns. For row 2 they give 2,
        // 39, 9 and 51, which are the "Pong" entries other than its shares 33 and 45.
        for (const int index : {row, 37 + row, 7 + row, 49 + row})
            m_values[size_t(index)]->resize(twFloor(FigureWidth), RowHeight);
    }
    // Each heading centred over its three columns.
    const auto heading = [messages](const char *caption, int left, int right) {
        auto *label = new QLabel(QString::fromLatin1(caption), messages);
        label->adjustSize();
        // The label must have its final width before it can be centred. "Incoming" spans 2460 to
        // 6060 twips, or 164 to 404 pixels, so its middle falls at 284.
        label->move((twFloor(left) + twFloor(right) - label->width()) / 2, twFloor(300));
    };
    heading("Incoming", 2460, 4620 + FigureWidth);
    heading("Outgoing", 6300, 8460 + FigureWidth);
    m_link->setParent(messages);
    m_link->setObjectName(QStringLiteral("lblStatDisplay"));
    QFont underlined = m_link->font();
    underlined.setUnderline(true);
    m_link->setFont(underlined);
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setStyleSheet(QStringLiteral("color: blue"));
    m_link->move(twFloor(120), twFloor(300));
    // A QLabel has no clicked signal, so the link's mouse events are watched in eventFilter.
    m_link->installEventFilter(this);
    auto *viewBy = new QLabel(QStringLiteral("View by:"), messages);
    viewBy->move(twFloor(120), twFloor(1230));
    // Radio buttons with the same parent exclude each other, so both must stay children of this
    // box.
    m_options = {new QRadioButton(QStringLiteral("Messages"), messages),
                 new QRadioButton(QStringLiteral("Bytes"), messages)};
    m_options[0]->move(twFloor(120), twFloor(1500));
    m_options[1]->move(twFloor(120), twFloor(1770));
    m_options[0]->setChecked(true);
    m_options[0]->setObjectName(QStringLiteral("optStat(0)"));
    m_options[1]->setObjectName(QStringLiteral("optStat(1)"));
    // Listening to the second button is enough: it turns on when "Bytes" is picked and off when
    // "Messages" is, so its state is the signal's argument. Listening to both would report each
    // change twice.
    connect(m_options[1], &QRadioButton::toggled, this, &StatsFrame::viewChanged);

    group(m_sheet, {"File Transfers", {4860, 2640, 3570, 2445}, {1980}, 120, FigureWidth},
          {{"Downloads Completed", {25}, rowTop(300, 0)},
           {"Uploads Completed", {26}, rowTop(300, 1)},
           {"Upload Requests", {84}, rowTop(300, 2)},
           {"Webpages Served", {27}, rowTop(300, 3)},
           {"503 Responses", {85}, rowTop(300, 4)},
           {"404 Responses", {86}, rowTop(300, 5)},
           {"Reported Speed", {6}, rowTop(300, 6)}},
          m_values);
    group(m_sheet,
          {"Message Overview", {120, 2640, 4650, 2445}, {900, 2400, 3060}, 120, FigureWidth},
          {{"Total", {15, 55, 60}, 300},
           {"Good", {65, 66, 67}, 300 + 255 * 1},
           {"No Route", {16, 56, 61}, 300 + 255 * 2},
           {"Unknown", {17, 57, 62}, 300 + 255 * 3},
           {"Dropped", {18, 58, 63}, 300 + 255 * 4},
           {"Repeats", {19, 59, 64}, 300 + 255 * 5},
           {"Dead", {81, 82, 83}, 300 + 255 * 6},
           {"Expired", {89, 88, 87}, 300 + 255 * 7}},
          m_values);
    // These are the middle column's labels, one for each of the eight rows. It starts at 2400 and
    // the next column at 3060, so a figure's width of 1440 would run into its neighbour, while a
    // share's 600 ends at 3000.
    for (const int index : {55, 66, 56, 57, 58, 59, 82, 88})
        m_values[size_t(index)]->resize(twFloor(ShareWidth), RowHeight);
    group(m_sheet, {"Searches", {4410, 5130, 3960, 1425}, {870, 2370}, 120, FigureWidth},
          {{"Of You", {22, 71}, rowTop(300, 0)},
           {"Matches", {23, 72}, rowTop(300, 1)},
           {"Spam", {24, 73}, rowTop(300, 2)},
           {"Virus ", {80, 20}, rowTop(300, 3)}},
          m_values);
    group(m_sheet, {"Bandwidth Overview", {120, 5130, 4200, 1425}, {1110, 2610}, 120, FigureWidth},
          {{"Messages", {69, 70}, rowTop(300, 0)},
           {"Downloads ", {74, 78}, rowTop(300, 1)},
           {"Uploads ", {75, 79}, rowTop(300, 2)},
           {"Total", {21, 68}, rowTop(300, 3)}},
          m_values);
    group(m_sheet, {"Network", {8460, 5130, 2520, 1425}, {930}, 120, FigureWidth},
          {{"Uptime", {14}, rowTop(300, 0)},
           {"Hosts", {28}, rowTop(300, 1)},
           {"Files", {29}, rowTop(300, 2)},
           {"Files Size", {30}, rowTop(300, 3)}},
          m_values);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    // The sheet needs its size before it goes into the scroll area, which keeps that size and
    // scrolls when the view is smaller. The lowest boxes end at 5130 + 1425 = 6555 twips and the
    // rightmost at 10980, both inside it.
    m_sheet->resize(twFloor(11100), twFloor(6735));
    m_area->setWidget(m_sheet);
    // Has to follow setWidget, which turns the sheet's background filling on.
    m_sheet->setAutoFillBackground(false);
    resize(m_sheet->size());
}

void StatsFrame::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    m_area->setGeometry(rect());
}

QLabel *StatsFrame::value(int index) const
{
    return index >= 0 && index < int(m_values.size()) ? m_values[size_t(index)] : nullptr;
}

void StatsFrame::showTexts(const StatsScreen &screen)
{
    for (int index = 0; index < StatsScreen::Labels; ++index) {
        // Some indexes have no label and are passed over. The array access is unchecked, so
        // StatsScreen::Labels must not exceed the array's 90 slots.
        if (QLabel *label = m_values[size_t(index)])
            label->setText(screen.text(index));
    }
}

bool StatsFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on the release of the left button alone and ends the event there; presses and other
    // buttons go on to the label as usual.
    if (watched == m_link && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        emit breakdownRequested();
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}
