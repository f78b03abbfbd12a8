/*
 * Keeps a bandwidth graph as an image and moves it on one step per UpdateGraph call, which shifts
 * the picture left and joins the previous values to the new ones with a segment for each enabled
 * line. The picture is the only record of the history, so repainting the background loses it.
 * setPictureSize must come before InitGraph, which creates the picture; ResetGraphHeight sets the
 * scale that turns a value into a row. Values and colours are stored by part, enables and legend
 * texts by line, and LinePart maps from line to part.
 */
#include "cgrapher.h"

#include "globals.h"
#include "modglobalthings.h"
#include "startupsettings.h"

#include <QStringList>

#include <cmath>
#include <cstdlib>

namespace {

// Equals the width of a segment, 23 - 12: the old end at w - 12 moves to w - 23, exactly where the
// next segment starts. Changing one alone would break the joins.
constexpr int ScrollStep = 11;
constexpr int GridStep = 26;
// The new segment runs from x = w - 23 to x = w - 12.
constexpr int SegmentStart = 23;
constexpr int SegmentEnd = 12;
constexpr int MovingGridOffset = 13;
constexpr int LastVerticalGrid = 8;
// The picture box's border that the drawing leaves out.
constexpr int HeightMargin = 4;
constexpr int WidthMargin = 5;

constexpr std::array<int, cGrapher::RateLines> LinePart = {0, 1, 4, 2, 3, 5, 6};

} // namespace

const QString cGrapher::DefaultColors =
    QStringLiteral("4569684;255;6528142;8421631;14025947;16711718;6908265;0;16777215");

cGrapher::cGrapher(QObject *parent) : QObject(parent)
{
    const QStringList defaults = DefaultColors.split(QLatin1Char(';'));
    for (int part = 0; part < Parts; ++part)
        m_colours[size_t(part)] = defaults.at(part).toInt();
    m_legendValues.fill(QStringLiteral("--"));
}

QColor cGrapher::toColour(qint32 stored)
{
    // A stored 255 gives pure red and 65280 pure green.
    return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
}

int cGrapher::partOfLine(int graphLine)
{
    if (graphLine == GridLine)
        return GridPart;
    return graphLine >= 0 && graphLine < RateLines ? LinePart[size_t(graphLine)] : -1;
}

QColor cGrapher::legendColour(int graphLine) const
{
    const int part = partOfLine(graphLine);
    return part < 0 ? QColor() : toColour(m_colours[size_t(part)]);
}

QString cGrapher::legendValue(int graphLine) const
{
    return graphLine >= 0 && graphLine < RateLines ? m_legendValues[size_t(graphLine)] : QString();
}

void cGrapher::fillBackground(QImage &image) const
{
    image.fill(toColour(m_colours[BackgroundPart]));
}

void cGrapher::drawLine(QImage &image, int x1, int y1, int x2, int y2, qint32 colour) const
{
    const QRgb pixel = toColour(colour).rgb();
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    int x = x1;
    int y = y1;
    // The end point itself stays undrawn, so that the next segment starts where this one ends.
    while (x != x2 || y != y2) {
        if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
            image.setPixel(x, y, pixel);
        // Bresenham's method: error tracks the distance from the ideal line and decides whether x,
        // y or both advance.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void cGrapher::drawHorizontalGrid(QImage &image, int toX) const
{
    // Row m_h lies just outside the picture and is clipped by drawLine, so with a height of 100
    // the visible lines are rows 74, 48 and 22.
    for (int y = m_h; y >= 0; y -= GridStep)
        drawLine(image, 0, y, toX, y, m_colours[GridPart]);
}

void cGrapher::drawVerticalGrid(QImage &image) const
{
    for (int x = m_w - SegmentEnd; x >= LastVerticalGrid; x -= GridStep)
        drawLine(image, x, 0, x, m_h, m_colours[GridPart]);
}

void cGrapher::InitGraph()
{
    m_h = std::max(int(std::nearbyint(m_box.height() - HeightMargin)), 0);
    m_w = std::max(int(std::nearbyint(m_box.width() - WidthMargin)), 0);
    // A box no larger than the margins gives a null image, which UpdateGraph tests for before it
    // draws.
    m_picture = QImage(m_w, m_h, QImage::Format_RGB32);
    fillBackground(m_picture);
    if (m_enables[GridLine]) {
        drawHorizontalGrid(m_picture, m_w);
        drawVerticalGrid(m_picture);
    }
    m_tick = 1;
    emit changed();
}

int cGrapher::level(float value) const
{
    // Row 0 is the top, so larger values give smaller rows: height 100, scale 2 and value 20 give
    // row 60. Zero gives row 100, just below the picture.
    return int(std::nearbyint(double(m_h) - double(value) * double(m_scale)));
}

void cGrapher::UpdateGraph(float newIn, float newOut, float newInDownloads, float newOutUploads)
{
    if (m_picture.isNull())
        return;
    // The rightmost columns keep what they held: background and horizontal grid.
    const QImage moved = m_picture.copy(ScrollStep, 0, m_w - ScrollStep, m_h);
    for (int y = 0; y < moved.height(); ++y)
        std::copy_n(reinterpret_cast<const QRgb *>(moved.constScanLine(y)), moved.width(),
                    reinterpret_cast<QRgb *>(m_picture.scanLine(y)));
    if (m_enables[GridLine] && m_tick % 2 == 0)
        drawLine(m_picture, m_w - MovingGridOffset, 0, m_w - MovingGridOffset, m_h,
                 m_colours[GridPart]);

    const std::array<float, RateLines> values = {newIn,
                                                 newOut,
                                                 newInDownloads,
                                                 newOutUploads,
                                                 newIn + newOut,
                                                 newInDownloads + newOutUploads,
                                                 newIn + newOut + newInDownloads + newOutUploads};
    for (int line = 0; line < RateLines; ++line) {
        if (!m_enables[size_t(line)])
            continue;
        const size_t part = size_t(LinePart[size_t(line)]);
        drawLine(m_picture, m_w - SegmentStart, level(m_previous[part]), m_w - SegmentEnd,
                 level(values[part]), m_colours[part]);
        m_legendValues[size_t(line)] = modGlobalThings::FormatSpeed(values[part]);
    }
    // Stored for disabled lines too, so a line switched on later starts from the latest value.
    m_previous = values;
    emit changed();
    ++m_tick;
}

void cGrapher::ResetWidth(int newWidth)
{
    if (newWidth == m_w || newWidth < 0)
        return;
    QImage resized(newWidth, m_h, QImage::Format_RGB32);
    fillBackground(resized);
    if (m_enables[GridLine])
        drawHorizontalGrid(m_picture, m_w);
    // Right-aligned: the newest columns stay in view.
    const int kept = std::min(newWidth, m_w);
    // Going from 300 to 200 columns, the copy starts at old column 100. Going from 300 to 400, it
    // lands at new column 100 and the columns left of it stay background.
    for (int y = 0; y < m_h; ++y)
        std::copy_n(reinterpret_cast<const QRgb *>(m_picture.constScanLine(y)) + (m_w - kept), kept,
                    reinterpret_cast<QRgb *>(resized.scanLine(y)) + (newWidth - kept));
    m_w = newWidth;
    m_picture = resized;
    emit changed();
}

void cGrapher::ResetGraphHeight(float maxHeight)
{
    if (maxHeight == 0)
        return;
    // Taken from the box and not from m_h, so after a size change InitGraph must run as well for
    // the two to agree. Segments already drawn keep their old scale.
    m_scale = float(m_box.height() - HeightMargin) / maxHeight;
    const bool bits = globals().SpeedFormat != 0;
    const double shown = std::nearbyint(double(maxHeight) * (bits ? 8 : 1));
    m_maxCaption = QStringLiteral("Max: ") + QString::number(qint64(shown)) +
                   (bits ? QStringLiteral(" Kbps") : QStringLiteral(" KBps"));
    emit changed();
}

void cGrapher::setColors(const QString &theColors)
{
    const QStringList entries = theColors.split(QLatin1Char(';'));
    // Entries 7 and 8 lead to InitGraph, so a list that reaches them clears the plotted history.
    for (int part = 0; part < Parts && part < entries.size(); ++part) {
        bool ok = false;
        const qint32 colour = entries.at(part).trimmed().toInt(&ok);
        if (!ok)
            return;
        setLineColor(part, colour);
    }
}

QString cGrapher::getColors() const
{
    QStringList entries;
    for (const qint32 colour : m_colours)
        entries.append(QString::number(colour));
    return entries.join(QLatin1Char(';'));
}

QString cGrapher::getEnables() const
{
    QStringList entries;
    for (const bool on : m_enables)
        entries.append(on ? QStringLiteral("True") : QStringLiteral("False"));
    return entries.join(QLatin1Char(';'));
}

void cGrapher::applyEnables(const QString &graphEnables)
{
    static_assert(Lines == StartupSettings::GraphParts);
    const std::array<bool, StartupSettings::GraphParts> on =
        StartupSettings::parseGraphEnables(graphEnables);
    for (int line = 0; line < Lines; ++line) {
        // A false entry is skipped, not applied: a line that was already on stays on.
        if (on[size_t(line)])
            setLineEnables(line, true);
    }
}

bool cGrapher::LineEnables(int graphLine) const
{
    return graphLine >= 0 && graphLine < Lines && m_enables[size_t(graphLine)];
}

void cGrapher::setLineEnables(int graphLine, bool enableValue)
{
    if (graphLine < 0 || graphLine >= Lines)
        return;
    m_enables[size_t(graphLine)] = enableValue;
    // A rate line needs no repaint: UpdateGraph reads its flag at the next segment, and what is
    // already drawn stays.
    if (graphLine != GridLine || m_picture.isNull())
        return;
    if (enableValue) {
        drawHorizontalGrid(m_picture, m_w);
        drawVerticalGrid(m_picture);
        // Same starting tick as after InitGraph, so the next moving grid line comes with the
        // second update.
        m_tick = 1;
    } else {
        // Clears the plotted history too.
        fillBackground(m_picture);
    }
}

qint32 cGrapher::LineColor(int graphPart) const
{
    return graphPart >= 0 && graphPart < Parts ? m_colours[size_t(graphPart)] : 0;
}

void cGrapher::setLineColor(int graphPart, qint32 newColor)
{
    if (graphPart < 0 || graphPart >= Parts)
        return;
    m_colours[size_t(graphPart)] = newColor;
    // Grid and background pixels are already in the picture, so a new colour there needs a fresh
    // picture, at the cost of the history. A line's colour applies to later segments, and
    // changed() lets the legend follow at once.
    if (graphPart == GridPart || graphPart == BackgroundPart)
        InitGraph();
    else
        emit changed();
}
