/*
 * Converts the saved texts of the window settings to plain values and back, and repairs values
 * that do not fit. parseStartPosition() yields twips while ontoScreen() works in pixels, so a
 * saved place has to be converted between the two; startPositionText() goes from pixels straight
 * to the saved twips. Unreadable input gives a default rather than an error.
 */
#include "startupsettings.h"

#include <QStringList>

#include <cmath>

namespace {

// Halves round away from zero, so "12.5" gives 13. The limit of 1e9 keeps the result inside an
// int.
std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > 1e9)
        return std::nullopt;
    return int(std::lround(value));
}

// Along one axis: no longer than the room, then inside it.
void fit(int &start, int &length, int roomStart, int roomLength)
{
    // Shortening comes first so that the clamp's upper bound cannot fall below its lower one. In a
    // room from 0 to 1920, a length of 600 starting at 1800 moves to 1320.
    length = std::min(length, roomLength);
    start = std::clamp(start, roomStart, roomStart + roomLength - length);
}

} // namespace

namespace StartupSettings {

StartPlace parseStartPosition(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("min"), Qt::CaseInsensitive) == 0)
        return {StartPlace::State::Minimised, std::nullopt};
    if (trimmed.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0)
        return {StartPlace::State::Maximised, std::nullopt};
    const QStringList parts = text.split(QLatin1Char(';'));
    if (parts.size() < 4)
        return {};
    std::array<int, 4> n{};
    for (size_t i = 0; i < n.size(); ++i) {
        const std::optional<int> value = wholeNumber(parts.at(qsizetype(i)));
        if (!value)
            return {};
        n[i] = *value;
    }
    // The text's order is not QRect's: "9000;300;600;7500" is 9000 wide and 7500 high at left 600,
    // top 300, which is 600 by 500 pixels at 40, 20.
    const int width = n[0], top = n[1], left = n[2], height = n[3];
    return {StartPlace::State::Normal, QRect(left, top, width, height)};
}

QString startPositionText(const QRect &pixels)
{
    constexpr int TwipsPerPixel = 15;
    return QStringLiteral("%1;%2;%3;%4")
        .arg(pixels.width() * TwipsPerPixel)
        .arg(pixels.top() * TwipsPerPixel)
        .arg(pixels.left() * TwipsPerPixel)
        .arg(pixels.height() * TwipsPerPixel);
}

QRect ontoScreen(const QRect &place, const QRect &available)
{
    if (!available.isValid())
        return place;
    int left = place.left(), width = std::max(place.width(), 0);
    int top = place.top(), height = std::max(place.height(), 0);
    fit(left, width, available.left(), available.width());
    fit(top, height, available.top(), available.height());
    return QRect(left, top, width, height);
}

std::array<bool, GraphParts> parseGraphEnables(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    std::array<bool, GraphParts> on{};
    for (int i = 0; i < GraphParts; ++i) {
        // Past the end value() gives an empty text, which is neither a number nor "False" and so
        // counts as on: "False;1;0" turns off parts 0 and 2 alone.
        const QString part = parts.value(i).trimmed();
        bool number = false;
        const double value = part.toDouble(&number);
        on[size_t(i)] =
            number ? value != 0 : part.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
    }
    return on;
}

int lastScreen(int stored)
{
    return stored >= 0 && stored <= 5 ? stored : 0;
}

} // namespace StartupSettings
