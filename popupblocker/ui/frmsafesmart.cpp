#include "frmsafesmart.h"

#include "netwmstate.h"
#include "placeholdertitles.h"
#include "questionplace.h"
#include "screenpixels.h"
#include "windowpicturewatch.h"
#include "windowutilities.h"

#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

frmSafeSmart::frmSafeSmart(WindowSystem &windows, quint32 SafeSmartWindow, const QString &title,
                           PopupEngine::SafeSmartReply reply, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::Tool |
                          Qt::WindowStaysOnTopHint),
      m_windows(windows), m_suspect(SafeSmartWindow), m_reply(std::move(reply))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Safe Smart!"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    setFont(tahoma);

    auto *Image1 = new QLabel(this);
    Image1->setGeometry(twips(240, 262, 480, 480));
    Image1->setScaledContents(true);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(64, 64));
    lblMsg = new QLabel(this);
    // The title is the page's own: whatever markup it holds is shown as it is written.
    lblMsg->setTextFormat(Qt::PlainText);
    lblMsg->setGeometry(twips(1050, 105, 4815, 795));
    lblMsg->setWordWrap(true);
    lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picSS = new QLabel(this);
    picSS->setGeometry(twips(15, 915, 2535, 1680));
    picSS->setAutoFillBackground(true);
    picSS->setBackgroundRole(QPalette::Window);
    picSS->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A sunken edge, so a plain window's picture reads as a picture and not as empty space.
    picSS->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    const auto button = [this](const QString &caption, QRect place, int value) {
        auto *b = new QPushButton(caption, this);
        b->setGeometry(place);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, value] { answer(value); });
        return b;
    };
    cmdIgnore =
        button(QStringLiteral("Ignore It"), twips(2625, 1815, 1605, 345), PopupEngine::IgnoreIt);
    cmdClose =
        button(QStringLiteral("Close It"), twips(4335, 1830, 1605, 345), PopupEngine::CloseIt);
    cmdAddIgnore = button(QStringLiteral("Add to Ignore List"), twips(2625, 2235, 1605, 345),
                          PopupEngine::AddToIgnoreList);
    cmdAddBlackList = button(QStringLiteral("Add to Black List"), twips(4335, 2235, 1605, 345),
                             PopupEngine::AddToBlackListAndClose);
    showTitle(title);
    FormLoad();
}

frmSafeSmart::~frmSafeSmart()
{
    // Gone without an answer (the program ends): the window stays.
    answer(PopupEngine::NoAnswer);
}

QString frmSafeSmart::message(const QString &title)
{
    return QStringLiteral("The Smart! engine has detected that \"") + title +
           QStringLiteral("\" is a possible PopUp window.\r\nAre you sure you want to close it?");
}

void frmSafeSmart::showTitle(const QString &title)
{
    lblMsg->setText(message(title));
    // Until the page names itself, there is no title to put into a list.
    const bool named = !PlaceholderTitles::isPlaceholder(title);
    cmdAddIgnore->setEnabled(named);
    cmdAddBlackList->setEnabled(named);
}

void frmSafeSmart::install(PopupEngine &engine, WindowSystem &windows)
{
    engine.setSafeSmartAsker([&engine, &windows](quint32 handle, const QString &title,
                                                 PopupEngine::SafeSmartReply reply) {
        auto *dialog = new frmSafeSmart(windows, handle, title, std::move(reply));
        connect(&engine, &PopupEngine::safeSmartRetitled, dialog, &frmSafeSmart::showTitle);
        connect(&engine, &PopupEngine::safeSmartWithdrawn, dialog, &QWidget::close);
    });
}

void frmSafeSmart::FormLoad()
{
    const quint32 foreground = m_windows.activeWindow();

    // The client area; the window manager adds its frame.
    const QSize size(twips(0, 0, 2 * 1605 + 2535 + 240, 2235 + 345 + 60).size());
    setFixedSize(size);
    const std::optional<QRect> rect = m_windows.windowRect(m_suspect);
    const std::optional<ScreenPixels> screen = ScreenPixels::showing(rect.value_or(QRect()));
    // From the window's top-left corner, as much as the picture's place shows at the pixel ratio
    // of the window's screen, and no further than the window reaches; in the window's pixels.
    const QSize area = rect && screen
                           ? screen->toDevice(picSS->contentsRect().size()).boundedTo(rect->size())
                           : QSize();
    // On the window's screen, centred, unless it would hide what it pictures: the picture
    // follows what the screen shows there. As the client area, before there is a native window
    // (see placeCentred).
    if (screen)
        setGeometry(
            questionPlace(size, screen->screen().geometry(),
                          rect ? screen->fromDevice(QRect(rect->topLeft(), area)) : QRect()));
    // Sized and placed first: this makes its native window.
    NetWmState::setStates(*this, {NetWmState::SkipTaskbar}, true);

    // Started before the suspect comes to the top: what covers it now is what it must paint
    // again once there. It lasts as long as the question.
    auto *watch = new WindowPictureWatch(m_windows, m_suspect, area, this);
    connect(watch, &WindowPictureWatch::firstShown, this, [this, foreground, area](bool painted) {
        // Anything else on the screen there would be another window's picture.
        if (painted)
            copyPicture(area);
        show();
        // The user's window keeps the keyboard while the question is shown.
        if (foreground != 0 && foreground != m_suspect)
            m_windows.activateWindow(foreground);
    });
    // A browser maps its window with an empty frame and paints the page later, not always
    // where the server sees it paint: the picture follows what the screen shows of the window.
    connect(watch, &WindowPictureWatch::mayHaveChanged, this, [this, area] { copyPicture(area); });
    // The suspect on top, so that its picture shows what the user would see. The question
    // shows once the picture is taken, or the wait for it is over, so it covers none of it.
    m_windows.activateWindow(m_suspect);
}

void frmSafeSmart::copyPicture(QSize area)
{
    const std::optional<QRect> rect = m_windows.windowRect(m_suspect);
    const std::optional<ScreenPixels> screen =
        rect ? ScreenPixels::showing(*rect) : std::optional<ScreenPixels>();
    if (!screen)
        return;
    QImage picture = screen->grab(QRect(rect->topLeft(), area));
    // A window that came over the part since it was found shown would be in the picture.
    if (!m_windows.partShownOnTop(m_suspect, QRect(QPoint(), area)))
        return;
    // Looked at again and unchanged: the label is left as it is.
    if (picture.isNull() || picture == m_picture)
        return;
    m_picture = std::move(picture);
    picSS->setPixmap(QPixmap::fromImage(m_picture));
}

void frmSafeSmart::answer(int value)
{
    if (!m_reply)
        return;
    const PopupEngine::SafeSmartReply reply = std::move(m_reply);
    m_reply = nullptr;
    if (value != PopupEngine::NoAnswer)
        close();
    reply(value);
}

void frmSafeSmart::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // It offers no minimise button, but a window manager may minimise it all the same: out of
    // sight, with no task-bar entry, it would hold up every check until it is answered.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QMetaObject::invokeMethod(this, &frmSafeSmart::restore, Qt::QueuedConnection);
}

void frmSafeSmart::restore()
{
    // The window manager is asked to lift the hidden state first: openbox gives the keyboard to
    // a minimised window that maps itself again, but not to one it restores on request.
    NetWmState::setStates(*this, {NetWmState::Hidden}, false);
    showNormal();
}

void frmSafeSmart::closeEvent(QCloseEvent *event)
{
    answer(PopupEngine::NoAnswer);
    QDialog::closeEvent(event);
}
