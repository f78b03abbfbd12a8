#pragma once

#include <QImage>
#include <QWidget>

// A picture button of the skinned look: shows its normal or its pressed image, as its owner
// sets it.
class SkinButton : public QWidget
{
    Q_OBJECT

public:
    explicit SkinButton(QWidget *parent = nullptr);

    void setImages(const QImage &normal, const QImage &pressed);
    void setPressed(bool pressed);
    bool isPressed() const { return m_pressed; }
    QImage shownImage() const
    {
        return m_pressed && !m_pressedImage.isNull() ? m_pressedImage : m_normal;
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_normal;
    QImage m_pressedImage;
    bool m_pressed = false;
};
