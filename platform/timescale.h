#pragma once

#include <QtGlobal>

// The one place that intervals and time-outs pass through, so that tests can shorten them.
// Every subsystem states its intervals in their real length and asks TimeScale::ms for the
// length to use (TimeScale::timeoutMs for a time-out on another party). The factor starts from
// the environment variable CORV_TIME_SCALE (so that programs started by a test run fast as
// well), else 1.
namespace TimeScale {

double factor();
void setFactor(double factor);

// nominal x factor, rounded; never below 1 for a nominal length above 0.
qint64 ms(qint64 nominal);

// How long a loaded machine may keep an answer waiting that an idle one gives at once: a
// connect on the loopback, a peer's handshake or reply, a local server's greeting.
constexpr qint64 SlowestAnswerMs = 5000;

// For a time-out on another party (a connect, a handshake, a reply). How soon the answer
// comes is set by how busy the machine is, not by the factor: below 1 the factor takes the
// time-out no lower than SlowestAnswerMs (nor above its real length).
qint64 timeoutMs(qint64 nominal);

} // namespace TimeScale
