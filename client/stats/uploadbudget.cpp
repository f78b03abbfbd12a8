/*
 * Meters upload bytes: refill credits the time passed since the last call, allows and msUntilUnit
 * read the result, and draw charges what was sent.
 */
#include "uploadbudget.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

double bytesPerNs(qint64 limitThousands)
{
    return double(limitThousands) * 1000.0 / 1e9;
}

double capacity(qint64 limitThousands)
{
    // Limit 100 means 100,000 bytes a second, so 50 ms hold 5000 bytes. At limit 10 the 500 are
    // raised to 1024; otherwise the budget could never refill to a whole unit.
    return std::max(bytesPerNs(limitThousands) * double(UploadBudget::WindowNs),
                    double(UploadBudget::Unit));
}

} // namespace

UploadBudget::UploadBudget(Clock clock) : m_clock(std::move(clock)) {}

qint64 UploadBudget::now() const
{
    if (m_clock)
        return m_clock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void UploadBudget::refill(qint64 limitThousands)
{
    const qint64 t = now();
    if (m_lastNs >= 0 && limitThousands > 0 && t > m_lastNs)
        m_budget += bytesPerNs(limitThousands) * double(t - m_lastNs);
    // Moves on even while the gate is closed, so closed time earns nothing later.
    m_lastNs = t;
    if (limitThousands > 0)
        m_budget = std::min(m_budget, capacity(limitThousands));
}

bool UploadBudget::allows(qint64 limitThousands)
{
    refill(limitThousands);
    return limitThousands > 0 && m_budget >= double(Unit);
}

void UploadBudget::draw(qint64 bytes)
{
    m_budget -= double(bytes);
}

qint64 UploadBudget::msUntilUnit(qint64 limitThousands)
{
    if (limitThousands <= 0)
        return -1;
    refill(limitThousands);
    const double missing = double(Unit) - m_budget;
    if (missing <= 0)
        return 0;
    // Rounded up so the wait is not too short: 1024 bytes missing at limit 100 take 10.24 ms,
    // returned as 11.
    return qint64(std::ceil(missing / bytesPerNs(limitThousands) / 1e6));
}
