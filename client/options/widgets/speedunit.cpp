#include "speedunit.h"

#include "cgrapher.h"
#include "globals.h"
#include "optionnumbers.h"
#include "optionswindowlink.h"

namespace SpeedUnit {
namespace {

// The upload-speed box's number in the other unit. The box holds digits only: a whole number,
// an exact half to the even one, as the box's own rule turns bits into KB.
QString converted(const QString &text, bool toBits)
{
    const auto number = OptionNumbers::decimalNumber(text);
    if (!number)
        return text;
    return QString::number(OptionNumbers::roundHalfEven(toBits ? *number * 8 : *number / 8));
}

} // namespace

void apply(OptionsWindowLink &window, bool bits)
{
    Globals &g = globals();
    const qint16 format = bits ? 1 : 0;
    const bool changed = g.SpeedFormat != format;
    g.SpeedFormat = format;
    // The graph writes its caption anew whenever it redraws: it takes the new unit now.
    if (changed)
        window.graph().ResetGraphHeight(float(g.GraphMaximum));
    window.setGraphLegend(QStringLiteral("Max: %1 %2")
                              .arg(bits ? qint64(g.GraphMaximum) * 8 : g.GraphMaximum)
                              .arg(bits ? "Kbps" : "KBps"));
    const QString from = bits ? QStringLiteral("KBps") : QStringLiteral("Kbps");
    if (window.uploadSpeedCaption().contains(from))
        window.setUploadSpeedText(converted(window.uploadSpeedText(), bits));
    window.setUploadSpeedCaption(bits ? QStringLiteral("Maximum upload speed [Kbps]")
                                      : QStringLiteral("Maximum upload speed [KBps]"));
}

} // namespace SpeedUnit
