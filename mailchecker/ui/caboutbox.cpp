/*
 * Builds a small window of fixed size, all in the constructor: window flags and size, then
 * colours, then the child widgets, and the texts last. LoadResStrings needs the children to exist,
 * and the version text is set after it.
 */
#include "caboutbox.h"

#include "clanguagetexts.h"
#include "loadresstrings.h"
#include "netwmstate.h"
#include "traypictures.h"
#include "twips.h"

#include <QFrame>
#include <QLabel>

#include <algorithm>

cAboutBox::cAboutBox(const cLanguageTexts &texts, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    // Closing deletes the object, so it must be created with new, and a pointer kept past the
    // close dangles.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("res133"));
    setWindowIcon(TrayPictures::icon(101));
    setFixedSize(Twips::pixels(4035), Twips::pixels(2355));
    // Sized first: this makes its native window.
    NetWmState::setStates(*this, {NetWmState::SkipTaskbar, NetWmState::SkipPager}, true);
    // The system's menu-text colour behind, its highlight-text colour for the text and line.
    QPalette colours = palette();
    // The background takes the old WindowText colour before the next line replaces that role. In
    // the other order both roles would get the same colour and the text would vanish.
    colours.setColor(QPalette::Window, colours.color(QPalette::WindowText));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::HighlightedText));
    setPalette(colours);
    setAutoFillBackground(true);

    auto *frame = new QFrame(this);
    frame->setGeometry(Twips::rect(105, 105, 3810, 2115));
    auto *picture = new QLabel(frame);
    picture->setGeometry(Twips::rect(105, 210, 480, 480));
    picture->setPixmap(TrayPictures::pixmap(101));
    auto *banner = new QLabel(frame);
    banner->setGeometry(Twips::rect(945, 315, 2070, 345));
    banner->setScaledContents(true);
    banner->setPixmap(TrayPictures::banner());
    auto *line = new QFrame(frame);
    line->setFrameShape(QFrame::HLine);
    // Runs from 105 to 3720, so 3615 wide; the height of 2 is in pixels already.
    line->setGeometry(Twips::pixels(105), Twips::pixels(1260), Twips::pixels(3720 - 105), 2);
    auto *version = new QLabel(frame);
    version->setObjectName(QStringLiteral("Label2"));
    version->setGeometry(Twips::rect(945, 735, 2010, 225));
    version->setFont(QFont(QStringLiteral("Arial")));
    LoadResStrings(this, texts);
    // Set after LoadResStrings, so this text is the one that stays.
    version->setText(QStringLiteral("Version ") + QLatin1String(Version));
    // The line is as high as the font wants.
    version->resize(version->width(), std::max(version->height(), version->sizeHint().height()));
}
