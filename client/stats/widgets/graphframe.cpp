/*
 * Shows a cGrapher's picture beside a legend of line names, latest values and a maximum caption.
 * Whenever the graph signals a change, refresh copies its colours, texts and visibility into the
 * labels and repaints the picture. Size flows the other way: resizeEvent and the first showEvent
 * tell the graph how large the picture is and have it set up or adjust its drawing. The graph is
 * held by reference, so it must outlive the frame.
 */
#include "graphframe.h"

#include "cgrapher.h"
#include "twipsfloor.h"

#include <QLabel>
#include <QPainter>

namespace {

// The picture inside the frame, and the legend column to its left.
constexpr int PictureLeft = twFloor(1900);
constexpr int PictureTop = twFloor(180);
constexpr int PictureHeight = twFloor(2000);
constexpr int PictureRightMargin = twFloor(150);
constexpr int LegendTop = twFloor(240);
constexpr int LegendRow = twFloor(240);
constexpr int LegendValueLeft = twFloor(1020);

const char *const LineNames[cGrapher::RateLines] = {"Hosts In", "Hosts Out", "Hosts ", "Downloads",
                                                    "Uploads",  "Transfers", "All"};

// TheOldInOut: paints the graph's off-screen picture.
class GraphPicture : public QWidget
{
public:
    GraphPicture(cGrapher &graph, QWidget *parent) : QWidget(parent), m_graph(graph)
    {
        // White shows wherever the image does not reach, and over the whole area while the image
        // is null.
        setAutoFillBackground(true);
        QPalette white = palette();
        white.setColor(QPalette::Window, Qt::white);
        setPalette(white);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_graph.picture());
    }

private:
    cGrapher &m_graph;
};

} // namespace

GraphFrame::GraphFrame(cGrapher &graph, QWidget *parent)
    : QGroupBox(QStringLiteral("Bandwidth Monitor"), parent), m_graph(graph),
      m_picture(new GraphPicture(graph, this)), m_max(new QLabel(this))
{
    resize(twFloor(8115), twFloor(2295));
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    // The legend starts below the frame's title, however tall the style draws it.
    const int legendTop = std::max(LegendTop, contentsRect().top());
    for (int line = 0; line < cGrapher::RateLines; ++line) {
        auto *name = new QLabel(QString::fromLatin1(LineNames[line]), this);
        auto *value = new QLabel(QStringLiteral("--"), this);
        name->move(twFloor(90), legendTop + LegendRow * line);
        value->setGeometry(LegendValueLeft, legendTop + LegendRow * line,
                           PictureLeft - LegendValueLeft - 4, LegendRow);
        // Names take slots 0 to 6 and values 7 to 13, so a line's value lies RateLines slots after
        // its name.
        m_legend[size_t(line)] = name;
        m_legend[size_t(line + cGrapher::RateLines)] = value;
    }
    m_max->move(twFloor(90), legendTop + LegendRow * cGrapher::RateLines + twFloor(30));
    // The picture's height is fixed: the scale is taken from it before the first layout.
    m_picture->setGeometry(pictureArea());
    graph.setPictureSize(m_picture->size());
    connect(&graph, &cGrapher::changed, this, &GraphFrame::refresh);
    refresh();
}

void GraphFrame::refresh()
{
    for (int line = 0; line < cGrapher::RateLines; ++line) {
        const bool shown = m_graph.LineEnables(line);
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, m_graph.legendColour(line));
        for (QLabel *label :
             {m_legend[size_t(line)], m_legend[size_t(line + cGrapher::RateLines)]}) {
            label->setPalette(colours);
            label->setVisible(shown);
        }
        m_legend[size_t(line + cGrapher::RateLines)]->setText(m_graph.legendValue(line));
    }
    m_max->setText(m_graph.maxCaption());
    m_max->adjustSize();
    m_picture->update();
}

void GraphFrame::showEvent(QShowEvent *event)
{
    QGroupBox::showEvent(event);
    // Show events come again whenever a hidden frame is shown once more; those must not run
    // InitGraph a second time.
    if (m_initialised)
        return;
    m_initialised = true;
    m_graph.setPictureSize(m_picture->size());
    m_graph.InitGraph();
}

QRect GraphFrame::pictureArea() const
{
    // At the starting width of 541 the picture gets 541 - 126 - 10 = 405 pixels. Below a frame
    // width of 136 the sum would turn negative, so it stops at 0.
    return QRect(PictureLeft, PictureTop, std::max(width() - PictureLeft - PictureRightMargin, 0),
                 PictureHeight);
}

void GraphFrame::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    const QRect area = pictureArea();
    m_picture->setGeometry(area);
    m_graph.setPictureSize(area.size());
    // With no image yet the graph is set up from the start; otherwise it gets the new width less
    // 5, so 400 for an area of 405.
    if (m_graph.picture().isNull())
        m_graph.InitGraph();
    else
        m_graph.ResetWidth(area.width() - 5);
}
