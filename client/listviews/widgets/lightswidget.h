#pragma once

#include <QWidget>

class cPrettyIcons;

// The five status lights as the window shows them: 80 x 16 at the lights' position, each light
// in its state over the background colour (the sheet's or the window's). A double-click goes
// on to the window.
class LightsWidget : public QWidget
{
    Q_OBJECT

public:
    LightsWidget(cPrettyIcons &lights, QWidget *parent);

    void setBackground(const QColor &colour);
    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void place();

    cPrettyIcons &m_lights;
    QColor m_background;
};
