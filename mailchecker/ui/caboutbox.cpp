#include "caboutbox.h"

#include "clanguagetexts.h"
#include "loadresstrings.h"
#include "traypictures.h"

#include <QFrame>
#include <QLabel>

namespace {

constexpr int TwipsPerPixel = 15;

QRect twips(int x, int y, int width, int height)
{
    return {x / TwipsPerPixel, y / TwipsPerPixel, width / TwipsPerPixel, height / TwipsPerPixel};
}

} // namespace

cAboutBox::cAboutBox(const cLanguageTexts &texts, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("res133"));
    setWindowIcon(TrayPictures::icon(101));
    setFixedSize(4035 / TwipsPerPixel, 2355 / TwipsPerPixel);
    // The system's menu-text colour behind, its highlight-text colour for the text and line.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::WindowText));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::HighlightedText));
    setPalette(colours);
    setAutoFillBackground(true);

    auto *frame = new QFrame(this);
    frame->setGeometry(twips(105, 105, 3810, 2115));
    auto *picture = new QLabel(frame);
    picture->setGeometry(twips(105, 210, 480, 480));
    picture->setPixmap(TrayPictures::pixmap(101));
    auto *banner = new QLabel(frame);
    banner->setGeometry(twips(945, 315, 2070, 345));
    banner->setScaledContents(true);
    banner->setPixmap(TrayPictures::banner());
    auto *line = new QFrame(frame);
    line->setFrameShape(QFrame::HLine);
    line->setGeometry(105 / TwipsPerPixel, 1260 / TwipsPerPixel, (3720 - 105) / TwipsPerPixel, 2);
    auto *version = new QLabel(frame);
    version->setObjectName(QStringLiteral("Label2"));
    version->setGeometry(twips(945, 735, 2010, 225));
    version->setFont(QFont(QStringLiteral("Arial")));
    LoadResStrings(this, texts);
    version->setText(QStringLiteral("Version ") + QLatin1String(Version));
}
