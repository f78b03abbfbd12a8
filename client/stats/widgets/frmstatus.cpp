/*
 * Builds a fixed-size tool window with two faces: six group boxes holding 41 numbered value
 * labels, and a read-only text pane that can cover them. The constructor makes the labels once and
 * files them by number, so showStatistics has only to write new texts into them. showStatistics
 * hides the pane and ShowTransferHistory brings it up, so the later of the two calls decides what
 * is seen. Neither makes the window itself visible; that is left to present.
 */
#include "frmstatus.h"

#include "socketstatistics.h"
#include "twipsfloor.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

// The width is exactly three columns of a gap and a frame: 3 * (6 + 185) = 573 pixels. In height,
// 6 + 141 + 6 + 183 = 336 leaves 3 pixels under the bottom frames, so a change to a frame or the
// gap needs a new size here.
constexpr QSize WindowSize(573, 339);
constexpr int FrameWidth = twFloor(2775);
constexpr int TopFrameHeight = twFloor(2115);
constexpr int BottomFrameHeight = twFloor(2745);
constexpr int Gap = twFloor(90);
constexpr int LineHeight = twFloor(255);

struct StatusLine
{
    int value;
    const char *caption;
    bool heading; // "In" and "Out" head their group and start further left
};

} // namespace

frmStatus::frmStatus(QWidget *parent) : QDialog(parent), m_history(new QPlainTextEdit(this))
{
    setWindowTitle(SocketStatistics::DefaultTitle);
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFixedSize(WindowSize);
    setModal(false);

    const auto frame = [this](const char *title, int column, bool bottom,
                              std::initializer_list<StatusLine> rows) {
        auto *box = new QGroupBox(QString::fromLatin1(title), this);
        box->setGeometry(Gap + column * (FrameWidth + Gap), bottom ? Gap * 2 + TopFrameHeight : Gap,
                         FrameWidth, bottom ? BottomFrameHeight : TopFrameHeight);
        int top = twFloor(240);
        for (const StatusLine &row : rows) {
            auto *caption = new QLabel(QString::fromLatin1(row.caption), box);
            // The group's rows stand right-aligned under its heading.
            caption->setGeometry(twFloor(120), top, FrameWidth / 2 - twFloor(120), LineHeight);
            if (!row.heading)
                caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            auto *value = new QLabel(QStringLiteral("--"), box);
            value->setAlignment(Qt::AlignCenter);
            value->setGeometry(FrameWidth / 2, top, FrameWidth / 2 - twFloor(120), LineHeight);
            // The row's number, not its place in the frame, picks the slot. Together the six
            // frames fill each slot from 0 to 40 once, and showStatistics relies on that, since it
            // does not test for null.
            m_values[size_t(row.value)] = value;
            m_captions[size_t(row.value)] = caption;
            top += LineHeight;
        }
    };
    frame("Pings", 0, false,
          {{0, "In", true},
           {1, "Repeats", false},
           {2, "Dead", false},
           {3, "Out", true},
           {4, "From me", false},
           {5, "From others", false}});
    frame("Searches", 1, false,
          {{6, "In", true},
           {7, "Repeats", false},
           {8, "Dead", false},
           {9, "Out", true},
           {10, "From Me", false},
           {11, "From Others", false}});
    frame("Overall", 2, false,
          {{36, "Uptime", true},
           {37, "Message In", true},
           {38, "Message Out", true},
           {39, "Bytes In", true},
           {40, "Bytes Out", true}});
    // Eight numbers run on from first: 12 fills 12 to 19, 20 fills 20 to 27 and 28 fills 28 to 35.
    const auto routed = [&frame](const char *title, int column, int first) {
        frame(title, column, true,
              {{first, "In", true},
               {first + 1, "For me", false},
               {first + 2, "For others", false},
               {first + 3, "Dead", false},
               {first + 4, "No Route", false},
               {first + 5, "Out", true},
               {first + 6, "From me", false},
               {first + 7, "From others", false}});
    };
    routed("Pongs", 0, 12);
    routed("Search Hits", 1, 20);
    routed("Pushes", 2, 28);

    m_history->setReadOnly(true);
    m_history->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_history->setGeometry(rect());
    m_history->hide();
}

void frmStatus::showStatistics(const SocketStatistics &statistics)
{
    m_history->hide();
    for (int row = 0; row < Rows; ++row)
        m_values[size_t(row)]->setText(statistics.values[size_t(row)]);
    setWindowTitle(statistics.title);
}

void frmStatus::ShowTransferHistory(const QString &strTransferHistory)
{
    m_history->setPlainText(strTransferHistory);
    m_history->show();
    // The pane was created before the group boxes, so it lies beneath them until it is raised.
    m_history->raise();
}

void frmStatus::present()
{
    show();
    raise();
    activateWindow();
}
