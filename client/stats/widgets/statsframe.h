#pragma once

#include <QGroupBox>

#include <array>

class QLabel;
class QRadioButton;
class QScrollArea;
class StatsScreen;

// The statistics screen's frame (fraStats): six group frames of captions and value labels
// (lblStatsValue by index), the "View by:" choice and the "View Message Breakdown" link. It
// shows a StatsScreen's texts and forwards the two controls.
class StatsFrame : public QGroupBox
{
    Q_OBJECT

public:
    explicit StatsFrame(QWidget *parent = nullptr);

    // nullptr for the indexes that have no label (13, 76, 77).
    QLabel *value(int index) const;
    QRadioButton &viewOption(int index) const { return *m_options.at(size_t(index)); }
    QLabel &breakdownLink() const { return *m_link; }
    void showTexts(const StatsScreen &screen);

signals:
    // "Messages" (false) or "Bytes" (true) was picked.
    void viewChanged(bool showBytes);
    void breakdownRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::array<QLabel *, 90> m_values{};
    std::array<QRadioButton *, 2> m_options{};
    QLabel *m_link;
    QScrollArea *m_area;
    QWidget *m_sheet;
};
