/*
 * Scales intervals by one process-wide factor, read from the environment at its first use and
 * replaceable later.
 */
#include "timescale.h"

#include <QString>

#include <cmath>

namespace {

double initialFactor()
{
    bool ok = false;
    const double fromEnv = qEnvironmentVariable("CORV_TIME_SCALE").toDouble(&ok);
    return ok && fromEnv > 0 ? fromEnv : 1.0;
}

double &currentFactor()
{
    static double factor = initialFactor();
    return factor;
}

} // namespace

namespace TimeScale {

double factor()
{
    return currentFactor();
}

void setFactor(double factor)
{
    if (factor > 0)
        currentFactor() = factor;
}

qint64 ms(qint64 nominal)
{
    if (nominal <= 0)
        return nominal;
    const qint64 scaled = qint64(std::llround(double(nominal) * currentFactor()));
    // 10 at factor 0.01 rounds to 0 and becomes 1.
    return qMax<qint64>(1, scaled);
}

qint64 timeoutMs(qint64 nominal)
{
    // At factor 0.1, 30000 gives max(3000, 5000) = 5000, and 2000 gives max(200, 2000) = 2000.
    return qMax(ms(nominal), qMin(nominal, SlowestAnswerMs));
}

} // namespace TimeScale
