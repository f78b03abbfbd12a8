/*
 * Keeps the system tray icon in step with m_state, which decides whether an icon shows, which
 * picture it has and its tip. The public updates change m_state first and then call sync, which
 * creates, refreshes or deletes the QSystemTrayIcon to match. Clicks on the icon leave as signals.
 */
#include "trayicon.h"

#include <QPainter>
#include <QSystemTrayIcon>
#include <QWidget>

TrayIcon::TrayIcon(QWidget *window, QObject *parent) : QObject(parent), m_window(window) {}

TrayIcon::~TrayIcon() = default;

QIcon TrayIcon::picture(int number)
{
    // The low four bits of the offset from FirstIcon select the marks. Offset 5 is binary 0101:
    // the green dot, and slot 1, whose bit is 2 << 1 = 4, drawn at the bottom middle.
    const int marks = (number - TrayState::FirstIcon) & 0xF;
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A disc with a wave: the program's picture.
    p.setPen(QPen(QColor(30, 50, 70), 2));
    p.setBrush(QColor(70, 110, 140));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setPen(QPen(QColor(230, 240, 250), 2));
    // drawArc counts in sixteenths of a degree: the wave starts at 30 degrees and spans 120.
    p.drawArc(QRectF(9, 9, 14, 14), 30 * 16, 120 * 16);
    // Bit 0: connected, a green dot in the middle; bits 1 to 3: a running search slot each.
    if (marks & 1) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 220, 0));
        p.drawEllipse(QRectF(12, 12, 8, 8));
    }
    const QPointF slotMarks[] = {{4, 26}, {16, 28}, {28, 26}};
    for (int slot = 0; slot < 3; ++slot) {
        if (marks & (2 << slot)) {
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(QColor(255, 200, 0));
            p.drawEllipse(slotMarks[slot], 3.5, 3.5);
        }
    }
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

void TrayIcon::UpdateTrayTooltip(const QString &NewTip)
{
    // Read before the state is updated, since the update may change it. The window's own icon is
    // left alone on the first call and follows the state on later ones.
    const bool first = !m_state.added();
    m_state.UpdateTrayTooltip(NewTip);
    if (!first && m_window)
        m_window->setWindowIcon(m_pictures.icon(m_state.icon()));
    sync();
}

void TrayIcon::RemoveIconFromSysTray()
{
    m_state.RemoveIconFromSysTray();
    sync();
}

bool TrayIcon::inTray() const
{
    return m_tray && m_tray->isVisible();
}

QRect TrayIcon::geometry() const
{
    return inTray() ? m_tray->geometry() : QRect();
}

void TrayIcon::sync()
{
    // Whether a tray exists is asked at each sync, so an icon dropped for lack of one can return
    // at a later update.
    const bool show = m_state.shown() && QSystemTrayIcon::isSystemTrayAvailable();
    if (!show) {
        delete m_tray;
        m_tray = nullptr;
        return;
    }
    if (!m_tray) {
        // The signal is connected only on creation; connecting at each sync would emit each
        // request several times.
        m_tray = new QSystemTrayIcon(this);
        connect(m_tray, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::DoubleClick)
                        emit restoreRequested();
                    else if (reason == QSystemTrayIcon::Context)
                        emit menuRequested();
                });
    }
    // Picture and tip are set before show, so the icon does not appear without them.
    m_tray->setIcon(m_pictures.icon(m_state.icon()));
    m_tray->setToolTip(m_state.tip());
    m_tray->show();
}
