#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

// A picture button of the skinned look: a press shows its pressed image, a release its normal
// one again, unless the owner says the button stays pressed (a screen button released inside,
// or the current screen's). A release inside is a click, whichever button was pressed.
class SkinButton : public QWidget
{
    Q_OBJECT

public:
    explicit SkinButton(QWidget *parent = nullptr);

    // Asked at a release: true keeps the pressed image. inside: the release was on the button.
    void setStaysPressed(std::function<bool(bool inside)> staysPressed);

    void setImages(const QImage &normal, const QImage &pressed);
    void setPressed(bool pressed);
    bool isPressed() const { return m_pressed; }
    QImage shownImage() const
    {
        return m_pressed && !m_pressedImage.isNull() ? m_pressedImage : m_normal;
    }

signals:
    // A mouse press, before the pressed image is drawn.
    void pressedWith(Qt::MouseButton button);
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<bool(bool inside)> m_staysPressed;
    QImage m_normal;
    QImage m_pressedImage;
    bool m_pressed = false;
};
