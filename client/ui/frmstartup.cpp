/*
 * Lays out a fixed-size window: a painted picture on top and a read-only text box of the same
 * width below it. The constructor derives the box and the window from the picture's size and
 * centres the result on the primary screen. Update then keeps the whole log in m_text and rewrites
 * the box from it.
 */
#include "frmstartup.h"

#include "twips.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>

#include <cmath>

namespace {

constexpr int ImageWidth = 5820;
constexpr int ImageHeight = 1545;
constexpr int LinesHeight = 708;

} // namespace

// With CustomizeWindowHint the title bar gets just what is asked for, here a title without a close
// button or system menu.
frmStartup::frmStartup(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_image(new QLabel(this)), m_lines(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frmStartup"));
    setWindowTitle(QStringLiteral("Corvalen is now loading...."));

    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setGeometry(0, 0, tw(ImageWidth), tw(ImageHeight));
    // The geometry has to be set first, because the label's size decides the size of the pixmap.
    m_image->setPixmap(picture(m_image->size()));

    // Sized to the picture: the lines below it, as wide as it.
    m_lines->setObjectName(QStringLiteral("Text1"));
    m_lines->setReadOnly(true);
    m_lines->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_lines->setGeometry(0, m_image->height(), m_image->width(), tw(LinesHeight));
    setFixedSize(m_image->width(), m_image->height() + m_lines->height());

    // Runs after setFixedSize, so size() is the final one. Without a screen the window keeps its
    // default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect place(QPoint(), size());
        place.moveCenter(screen->availableGeometry().center());
        move(place.topLeft());
    }
}

void frmStartup::Update(const QString &text)
{
    // The stored log keeps CR LF, while the box gets plain LF. After "a" and then "b", m_text is
    // "b\r\na\r\n".
    m_text = text + QStringLiteral("\r\n") + m_text;
    QString shown = m_text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_lines->setPlainText(shown);
}

QPixmap frmStartup::picture(const QSize &size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(18, 42, 84));
    sky.setColorAt(1, QColor(52, 118, 170));
    p.fillRect(pixmap.rect(), sky);

    // A ring of linked nodes on the right: the network the program joins.
    const QPointF centre(size.width() * 0.82, size.height() * 0.5);
    const qreal radius = size.height() * 0.32;
    QList<QPointF> nodes;
    for (int i = 0; i < 6; ++i) {
        // Six nodes stand 60 degrees apart, starting to the right of the centre.
        const qreal angle = i * M_PI / 3;
        nodes.append(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)));
    }
    p.setPen(QPen(QColor(255, 255, 255, 110), 1.5));
    for (int i = 0; i < nodes.size(); ++i) {
        p.drawLine(centre, nodes.at(i));
        // The modulo closes the ring: node 5 is joined to node (5 + 1) % 6 = 0.
        p.drawLine(nodes.at(i), nodes.at((i + 1) % nodes.size()));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 214, 102));
    for (const QPointF &node : nodes)
        p.drawEllipse(node, 4, 4);
    p.drawEllipse(centre, 6, 6);

    QFont name = p.font();
    // A picture 100 pixels high gives a name of 40 pixels and a slogan of 12; the minimums keep
    // text legible on a tiny picture.
    name.setPixelSize(std::max(12, size.height() * 2 / 5));
    name.setBold(true);
    p.setFont(name);
    p.setPen(Qt::white);
    const QRect textRoom(size.height() / 4, 0, size.width() * 2 / 3, size.height() * 2 / 3);
    p.drawText(textRoom, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Corvalen"));
    QFont line = name;
    line.setBold(false);
    line.setPixelSize(std::max(9, size.height() / 8));
    p.setFont(line);
    p.setPen(QColor(220, 232, 245));
    p.drawText(QRect(textRoom.left(), textRoom.bottom() + 4, textRoom.width(), size.height() / 4),
               Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Sharing files on the open network"));
    return pixmap;
}
