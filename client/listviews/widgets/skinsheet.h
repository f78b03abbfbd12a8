#pragma once

#include <QFont>
#include <QImage>
#include <QRect>

// The layout of a skin sheet: where each picture button's normal and pressed images lie, and
// the two colour pixels. builtIn() is our own sheet, painted by code on that layout.
class SkinSheet
{
public:
    // The elements cut from a sheet.
    enum Element
    {
        ScreenButton0, // hosts; ScreenButton0 + i for screens 0 to 6
        ScreenButton6 = ScreenButton0 + 6,
        Connect,
        Search,
        Stop,
        Download,
        Downloads0, // abort selected, resume selected, clear completed
        Downloads2 = Downloads0 + 2,
        Uploads0, // abort selected
        Uploads1, // clear completed
        TitleBar,
        Title0, // help, minimise to the tray, exit, maximise
        Title3 = Title0 + 3,
        ElementCount
    };

    static constexpr QSize BuiltInSize{448, 216};
    static constexpr QSize MinimumSize{410, 146};
    static constexpr QPoint TextColourPixel{396, 145};
    static constexpr QPoint BackgroundPixel{409, 145};

    static QRect normalRect(Element element);
    // Empty for the title bar, which has no pressed image.
    static QRect pressedRect(Element element);

    static QImage builtIn();
    // The built-in sheet's caption of a button (empty for the title bar and its glyphs), the
    // font it is painted in, pressed or not, and the room it has in the button's own
    // coordinates: inside the bevel, clear of the edges, the pressed caption one pixel lower
    // and to the right. The size is the largest that fits the bold caption.
    static QString caption(Element element);
    static QFont captionFont(Element element, bool pressed);
    static QRect captionRoom(Element element, bool pressed);
    // The part of a sheet under rect; where rect passes the sheet's edge, the sheet's
    // background colour.
    static QImage cut(const QImage &sheet, const QRect &rect);
};
