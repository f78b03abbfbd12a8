#pragma once

#include <QtGlobal>

// The one place that intervals and time-outs pass through, so that tests can shorten them.
// Every subsystem states its intervals in their real length and asks TimeScale::ms for the
// length to use. The factor starts from the environment variable CORV_TIME_SCALE (so that
// programs started by a test run fast as well), else 1.
namespace TimeScale {

double factor();
void setFactor(double factor);

// nominal x factor, rounded; never below 1 for a nominal length above 0.
qint64 ms(qint64 nominal);

} // namespace TimeScale
