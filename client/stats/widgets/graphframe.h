#pragma once

#include <QGroupBox>

#include <array>

class QLabel;
class cGrapher;

// The "Bandwidth Monitor" frame of the hosts screen (picLegend): the graph's picture
// (TheOldInOut), the "Max:" caption (lblGraphMax) and the legend (lblLegend 0..13: the
// line names, then their latest values), all as the graph's state says.
class GraphFrame : public QGroupBox
{
    Q_OBJECT

public:
    static constexpr int LegendLabels = 14;

    explicit GraphFrame(cGrapher &graph, QWidget *parent = nullptr);

    QWidget &picture() const { return *m_picture; }
    QLabel &legend(int index) const { return *m_legend.at(size_t(index)); }
    QLabel &maxLabel() const { return *m_max; }
    // Legend texts, colours and visibility from the graph, and the picture again.
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The first showing draws the picture anew at its laid-out size.
    void showEvent(QShowEvent *event) override;

private:
    QRect pictureArea() const;

    cGrapher &m_graph;
    QWidget *m_picture;
    std::array<QLabel *, LegendLabels> m_legend{};
    QLabel *m_max;
    bool m_initialised = false;
};
