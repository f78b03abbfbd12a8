#pragma once

#include <QtGlobal>

#include <functional>

// The upload rate gate's budget: bytes that may go out now. It refills continuously at the
// limit from a monotonic clock (never time-scaled) and holds about 50 ms' worth, at least
// one unit, so that uploads flow evenly instead of in one burst per second. Every byte sent
// by an upload (heads, pages and GIV lines too) is drawn from it; the budget may go below
// zero when a page is larger than what it held.
class UploadBudget
{
public:
    // Nanoseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    static constexpr qint64 Unit = 1024;
    static constexpr qint64 WindowNs = 50'000'000;

    // Without a clock the system's steady clock is used.
    explicit UploadBudget(Clock clock = {});

    // True when one unit may go out under the limit (thousands of bytes per second);
    // a limit of 0 or less closes the gate.
    bool allows(qint64 limitThousands);
    void draw(qint64 bytes);
    // Milliseconds until one unit may go out, 0 when it may now; -1 while the gate is closed.
    qint64 msUntilUnit(qint64 limitThousands);

private:
    void refill(qint64 limitThousands);
    qint64 now() const;

    Clock m_clock;
    double m_budget = double(Unit);
    qint64 m_lastNs = -1;
};
