/*
 * Switches the main window between a skinned, frameless look and a normal one, and handles the
 * small always-on-top mode. SetNewSkin() only swaps the sheet of pictures and colours; LoadSkin()
 * puts it on the window's widgets, and LoadNormalWindow() undoes that. Changes of window flags go
 * through applyFlags(), because they rebuild the native window. The event filter supplies what a
 * frameless window lacks: resizing at the edges, a fallback for dragging, and the mini window's
 * border and taskbar hint. Buttons, tabs and callbacks are optional and checked before use.
 */
#include "cskin.h"

#include "cprettyicons.h"
#include "globals.h"
#include "heldfolder.h"
#include "lightswidget.h"
#include "modresize.h"
#include "netwmstate.h"
#include "skinbutton.h"
#include "stringtable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QWidget>
#include <QWindow>
#include <QtEndian>

namespace {

constexpr int NormalLightsLeft = 4;
constexpr int TabCaptions = 3000;
constexpr int PlainCaptions = 3006;

// A BMP whose file ends before the pixel data its header announces: Qt may fill the missing
// rows silently.
bool bmpCutShort(const QString &path, QString &reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(54);
    // Anything that is not a BMP with a full 54-byte header is not judged here and counts as not
    // cut short.
    if (header.size() < 54 || !header.startsWith("BM"))
        return false;
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(header.constData() + at); };
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(header.constData() + at); };
    const quint32 offset = u32(10);
    const qint64 width = qint32(u32(18));
    // A BMP stored top-down has a negative height; its size is what matters here.
    const qint64 height = std::abs(qint32(u32(22)));
    const quint16 bits = u16(28);
    const quint32 compression = u32(30);
    qint64 pixelBytes = u32(34);
    // Uncompressed rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32
    // = 8 words, so 32 bytes a row. For compressed data the size can't be computed, so the
    // header's own figure is used when it gives one.
    if (compression == 0 || pixelBytes == 0)
        pixelBytes = ((width * bits + 31) / 32) * 4 * height;
    if (file.size() >= qint64(offset) + pixelBytes)
        return false;
    reason = QStringLiteral("the file ends before its pixel data (%1 of %2 bytes)")
                 .arg(file.size())
                 .arg(qint64(offset) + pixelBytes);
    return true;
}

bool isAncestorOrSame(const QWidget *ancestor, const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == ancestor)
            return true;
    }
    return false;
}

} // namespace

cSkin::cSkin(QWidget &window, cPrettyIcons &lights, LightsWidget &lightsWidget, QObject *parent)
    : QObject(parent), skinhDC(SkinSheet::builtIn()), m_window(window), m_lights(lights),
      m_lightsWidget(lightsWidget)
{
    // Together with the application-wide filter below, this lets one event of the window reach
    // eventFilter() twice, unless the first call consumes it. Handlers there must cope with that.
    m_window.installEventFilter(this);
    // Presses near the edges land on child widgets too: they are watched for all of them.
    qApp->installEventFilter(this);
}

cSkin::~cSkin() = default;

void cSkin::setButton(SkinSheet::Element element, SkinButton *button)
{
    m_buttons.insert(element, button);
}

void cSkin::setTabBar(QTabBar *tabs)
{
    m_tabs = tabs;
}

void cSkin::setPlainButtons(const QList<QAbstractButton *> &buttons)
{
    // The order matters: LoadNormalWindow() gives captions to and shows only the first two
    // buttons, while LoadSkin() hides all of them.
    m_plainButtons.clear();
    for (QAbstractButton *button : buttons)
        m_plainButtons.append(button);
}

void cSkin::keepColours(QWidget *widget)
{
    // The exemption covers the widget and everything inside it, as colourWidgets() checks the
    // ancestors too.
    m_kept.append(widget);
}

void cSkin::setCurrentScreen(std::function<int()> currentScreen)
{
    m_currentScreen = std::move(currentScreen);
}

void cSkin::setRefreshLastScreen(std::function<void()> refresh)
{
    m_refreshLastScreen = std::move(refresh);
}

QStringList cSkin::skinFiles()
{
    const QDir folder(HeldFolder::reachablePath(globals().SkinDirectory));
    QStringList files;
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        if (name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
            files.append(name);
    }
    return files;
}

// An empty name selects the built-in sheet. A file must decode, be complete and reach the minimum
// size before it replaces the current sheet; otherwise refuse() falls back to the built-in one and
// the result is false.
bool cSkin::SetNewSkin(const QString &SkinFile)
{
    if (SkinFile.isEmpty()) {
        useBuiltIn();
    } else {
        QImageReader reader(HeldFolder::reachablePath(SkinFile));
        const QImage sheet = reader.read();
        QString reason;
        if (sheet.isNull()) {
            refuse(SkinFile, reader.errorString());
            return false;
        }
        if (bmpCutShort(SkinFile, reason)) {
            refuse(SkinFile, reason);
            return false;
        }
        if (sheet.width() < SkinSheet::MinimumSize.width() ||
            sheet.height() < SkinSheet::MinimumSize.height()) {
            refuse(SkinFile, QStringLiteral("%1 x %2 pixels, at least %3 x %4 needed")
                                 .arg(sheet.width())
                                 .arg(sheet.height())
                                 .arg(SkinSheet::MinimumSize.width())
                                 .arg(SkinSheet::MinimumSize.height()));
            return false;
        }
        // RGB32 has no transparency, so the colours and pieces taken from the sheet are opaque.
        skinhDC = sheet.convertToFormat(QImage::Format_RGB32);
        globals().SkinName = SkinFile;
        m_caption = QStringLiteral("Current skin: ") + SkinFile.section(QLatin1Char('/'), -1);
        m_lastError.clear();
        emit currentSkinChanged(m_caption);
    }
    // With skins off only the sheet is replaced; it appears when TurnSkinsOn() next calls
    // LoadSkin().
    if (m_status)
        LoadSkin();
    return true;
}

void cSkin::useBuiltIn()
{
    // Changes the sheet and caption only. Callers redraw through LoadSkin() themselves, which in
    // turn can call this without looping.
    skinhDC = SkinSheet::builtIn();
    m_caption = QStringLiteral("Current skin: Default");
    emit currentSkinChanged(m_caption);
}

void cSkin::refuse(const QString &path, const QString &reason)
{
    m_lastError = QStringLiteral("%1: %2").arg(path, reason);
    qWarning("skin refused: %s", qPrintable(m_lastError));
    // The fallback is in place before the signal goes out, so a slot that reads the colours or
    // caption already finds the built-in ones.
    useBuiltIn();
    emit skinRefused(m_lastError);
    if (m_status)
        LoadSkin();
}

QColor cSkin::textColour() const
{
    return skinhDC.pixelColor(SkinSheet::TextColourPixel);
}

QColor cSkin::backgroundColour() const
{
    return skinhDC.pixelColor(SkinSheet::BackgroundPixel);
}

void cSkin::setStatus(bool SkinOn)
{
    m_status = SkinOn;
    globals().Skinning = SkinOn;
    if (SkinOn)
        TurnSkinsOn();
    else
        TurnSkinsOff();
}

void cSkin::applyFlags(Qt::WindowFlags flags)
{
    // Unchanged flags must not rebuild the native window, which would make it flicker and lose its
    // state.
    if (m_window.windowFlags() == flags)
        return;
    // A change of flags re-creates the native window: keep where and how big it was.
    const QRect geometry = m_window.geometry();
    const QPoint frameTopLeft = m_window.frameGeometry().topLeft();
    const bool gainsFrame = m_window.windowFlags().testFlag(Qt::FramelessWindowHint) &&
                            !flags.testFlag(Qt::FramelessWindowHint);
    // setWindowFlags() hides the window, so its visibility is noted first and restored at the end;
    // a window that was hidden stays hidden.
    const bool visible = m_window.isVisible();
    m_window.setWindowFlags(flags);
    if (gainsFrame) {
        // The window manager's title bar goes where the bare window's top edge was, not
        // above it: a move places the frame, not the client area.
        m_window.resize(geometry.size());
        m_window.move(frameTopLeft);
    } else {
        m_window.setGeometry(geometry);
    }
    if (visible)
        m_window.show();
}

void cSkin::TurnSkinsOn()
{
    // Flags not named here are kept. Dropping the on-top and tool flags is what lets FormonTop()
    // use this to leave the mini window.
    applyFlags((m_window.windowFlags() & ~Qt::WindowStaysOnTopHint & ~Qt::Tool) | Qt::Window |
               Qt::FramelessWindowHint);
    LoadSkin();
}

void cSkin::TurnSkinsOff()
{
    applyFlags((m_window.windowFlags() & ~Qt::FramelessWindowHint & ~Qt::WindowStaysOnTopHint &
                ~Qt::Tool) |
               Qt::Window);
    LoadNormalWindow();
}

void cSkin::colourWidgets(const QPalette *palette)
{
    // Taken afresh on each call, so widgets created since the last one are coloured too.
    // findChildren() leaves out the window itself, hence the prepend.
    QList<QWidget *> widgets = m_window.findChildren<QWidget *>();
    widgets.prepend(&m_window);
    for (QWidget *widget : widgets) {
        if (qobject_cast<QMenu *>(widget))
            continue;
        const bool kept = std::any_of(m_kept.cbegin(), m_kept.cend(), [widget](const auto &k) {
            return k && isAncestorOrSame(k, widget);
        });
        if (kept)
            continue;
        // No palette means the normal look: an empty QPalette drops the widget's own colours and
        // lets it inherit again.
        if (!palette) {
            widget->setPalette(QPalette());
            continue;
        }
        // Starts from the widget's own palette, so roles other than these four, such as the base
        // colour of an input field, survive.
        QPalette colours = widget->palette();
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
            colours.setColor(role, palette->color(role));
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
            colours.setColor(role, palette->color(role));
        widget->setPalette(colours);
    }
    m_window.setAutoFillBackground(true);
}

void cSkin::LoadSkin()
{
    m_lights.LeftPosition(TitleBarWidth + 4);
    for (int e = SkinSheet::TitleBar; e <= SkinSheet::Title3; ++e) {
        if (SkinButton *button = m_buttons.value(e))
            button->show();
    }
    if (m_tabs)
        m_tabs->hide();
    for (const auto &button : m_plainButtons) {
        if (button)
            button->hide();
    }
    // Must come before the colours are read: a sheet that does not contain both colour pixels is
    // replaced by the built-in one.
    if (!skinhDC.valid(SkinSheet::TextColourPixel) || !skinhDC.valid(SkinSheet::BackgroundPixel))
        useBuiltIn();
    QPalette colours;
    colours.setColor(QPalette::Window, backgroundColour());
    colours.setColor(QPalette::Button, backgroundColour());
    colours.setColor(QPalette::WindowText, textColour());
    colours.setColor(QPalette::ButtonText, textColour());
    colourWidgets(&colours);
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        if (!it.value())
            continue;
        const auto element = SkinSheet::Element(it.key());
        const QRect pressed = SkinSheet::pressedRect(element);
        // An element without a pressed area gets an empty image for that state.
        it.value()->setImages(SkinSheet::cut(skinhDC, SkinSheet::normalRect(element)),
                              pressed.isEmpty() ? QImage() : SkinSheet::cut(skinhDC, pressed));
        // Every button is released first, so that only the current screen's button ends up pressed
        // below.
        it.value()->setPressed(false);
    }
    // Without a source screen 0 is assumed; the screen's number is added to ScreenButton0 to find
    // its button.
    const int screen = m_currentScreen ? m_currentScreen() : 0;
    if (SkinButton *current = m_buttons.value(SkinSheet::ScreenButton0 + screen))
        current->setPressed(true);
    if (m_refreshLastScreen)
        m_refreshLastScreen();
    m_lightsWidget.setBackground(backgroundColour());
    m_window.update();
}

void cSkin::LoadNormalWindow()
{
    m_lights.LeftPosition(NormalLightsLeft);
    for (int e = SkinSheet::TitleBar; e <= SkinSheet::Title3; ++e) {
        if (SkinButton *button = m_buttons.value(e))
            button->hide();
    }
    if (m_tabs) {
        // Missing tabs are added on the first call, and later calls only renew the captions. Tab 0
        // takes string 3000 and tab 5 string 3005; the two plain buttons follow with 3006 and
        // 3007.
        for (int tab = 0; tab < 6; ++tab) {
            if (tab >= m_tabs->count())
                m_tabs->addTab(QString());
            m_tabs->setTabText(tab, LoadResString(TabCaptions + tab));
        }
        m_tabs->show();
    }
    for (int i = 0; i < 2 && i < m_plainButtons.size(); ++i) {
        if (QAbstractButton *button = m_plainButtons.at(i)) {
            button->setText(LoadResString(PlainCaptions + i));
            button->show();
        }
    }
    // Has to run before the lights' background is set below, which reads the window's palette and
    // would otherwise still get the skin's colour.
    colourWidgets(nullptr);
    if (m_tabs && m_currentScreen)
        m_tabs->setCurrentIndex(m_currentScreen());
    if (m_refreshLastScreen)
        m_refreshLastScreen();
    m_lightsWidget.setBackground(m_window.palette().color(QPalette::Window));
    m_window.update();
}

void cSkin::FormDrag()
{
    QWindow *handle = m_window.windowHandle();
    // A window system that takes over the move also handles the release, so no drag state is kept
    // here.
    if (handle && handle->startSystemMove())
        return;
    // No window manager to move it: follow the mouse until the release.
    m_dragging = true;
    // With the cursor at (520, 310) and the frame at (500, 300) the offset is (20, 10); moving the
    // cursor to (620, 310) then puts the frame at (600, 300).
    m_dragOffset = QCursor::pos() - m_window.frameGeometry().topLeft();
    // The grab sends moves and the release to the window even when the pointer leaves it;
    // eventFilter() lets go on release.
    m_window.grabMouse(Qt::SizeAllCursor);
}

void cSkin::FormonTop(bool PutonTop)
{
    // Saved only on entering the mode: a repeated call with true would otherwise store the mini
    // window's own flags as the ones to return to.
    if (PutonTop && !m_onTop)
        m_flagsBeforeOnTop = m_window.windowFlags();
    // Set before the flags change, as the events that follow from showing the window again read it
    // in eventFilter().
    m_onTop = PutonTop;
    if (PutonTop) {
        // The normal minimum size would keep the window from shrinking to its mini form; it is put
        // back on leaving.
        m_window.setMinimumSize(0, 0);
        applyFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    } else {
        m_window.setMinimumSize(modResize::MinimumSize);
        m_window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // The window's own hints come back with it; the look is then built on them.
        applyFlags(m_flagsBeforeOnTop);
        if (m_status)
            TurnSkinsOn();
        else
            TurnSkinsOff();
    }
    m_window.showNormal();
}

// Both side zones are EdgeGrip pixels wide: in a window 800 wide, right() is 799, so the right
// zone starts at 800 - EdgeGrip. A corner yields two edges, and a point in the middle none.
Qt::Edges cSkin::edgesAt(const QPoint &position) const
{
    Qt::Edges edges;
    const QRect area = m_window.rect();
    if (position.x() < area.left() + EdgeGrip)
        edges |= Qt::LeftEdge;
    if (position.x() > area.right() - EdgeGrip)
        edges |= Qt::RightEdge;
    if (position.y() < area.top() + EdgeGrip)
        edges |= Qt::TopEdge;
    if (position.y() > area.bottom() - EdgeGrip)
        edges |= Qt::BottomEdge;
    return edges;
}

bool cSkin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == &m_window) {
        const auto *press = static_cast<QMouseEvent *>(event);
        // The press may have landed on a child, so its position is converted from global to window
        // coordinates.
        const Qt::Edges edges = edgesAt(m_window.mapFromGlobal(press->globalPosition().toPoint()));
        // The resize is tried last, once all conditions hold. If the platform declines it, the
        // press carries on to its widget as usual.
        if (press->button() == Qt::LeftButton && m_status && !m_onTop && edges &&
            m_window.windowHandle() && m_window.windowHandle()->startSystemResize(edges))
            return true;
    }
    // m_skipsTaskbar remembers that the hint was set, so the first expose after leaving the mini
    // mode still comes here to clear it; later ones do nothing.
    if (event->type() == QEvent::Expose && watched == m_window.windowHandle() &&
        m_window.windowHandle()->isExposed() && (m_onTop || m_skipsTaskbar)) {
        NetWmState::setStates(m_window, {NetWmState::SkipTaskbar}, m_onTop);
        m_skipsTaskbar = m_onTop;
    }
    // From here on only the window's own events matter; those of other objects pass through.
    if (watched != &m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    // Repeating this on each show is fine, as Qt keeps a filter only once per object, and a
    // rebuilt native window needs it again.
    case QEvent::Show:
        // The taskbar hint goes on once the window is mapped (exposed): Qt may make the native
        // window again while showing it, losing a hint set earlier.
        if (QWindow *handle = m_window.windowHandle())
            handle->installEventFilter(this);
        break;
    case QEvent::Paint:
        if (m_onTop) {
            // The mini window's thin border in place of a frame.
            QPainter painter(&m_window);
            painter.setPen(m_status ? textColour() : m_window.palette().color(QPalette::Dark));
            // A one-pixel outline covers one pixel more than the rectangle's width and height, so
            // without the adjustment the right and bottom lines would fall outside the window.
            painter.drawRect(m_window.rect().adjusted(0, 0, -1, -1));
            // Consumes the event, so the window's own paint handler does not run in the mini mode.
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (m_dragging) {
            m_window.move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() -
                          m_dragOffset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            // Cleared before the mouse is released, so a further move no longer drags the window.
            m_dragging = false;
            m_window.releaseMouse();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
