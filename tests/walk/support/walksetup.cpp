/*
 * Carries a WalkSetup from the parent process to its client processes as environment variables
 * with a common prefix. addTo() writes them and fromEnvironment() reads them back, so the names in
 * the two must stay in step. The peers' fixed addresses are compiled in and not sent; hostB() and
 * hostC() join them with the ports.
 */
#include "walksetup.h"

namespace {

const QString Prefix = QStringLiteral("CORV_WALK_");

// A missing variable reads as an empty string, and a port read from that becomes 0, which is how
// the first client run notices that it was started without a setup.
QString read(const char *name)
{
    return qEnvironmentVariable(qPrintable(Prefix + QLatin1String(name)));
}

} // namespace

void WalkSetup::addTo(QProcessEnvironment &environment) const
{
    const auto set = [&environment](const char *name, const QString &value) {
        environment.insert(Prefix + QLatin1String(name), value);
    };
    set("DATA", dataFolder);
    set("SHOTS", screenshotFolder);
    set("HOME_B", homeB);
    set("HOME_C", homeC);
    set("PORT_B", QString::number(portB));
    set("PORT_C", QString::number(portC));
    set("SONG", song);
    set("SECOND_SONG", secondSong);
}

WalkSetup WalkSetup::fromEnvironment()
{
    WalkSetup setup;
    setup.dataFolder = read("DATA");
    setup.screenshotFolder = read("SHOTS");
    setup.homeB = read("HOME_B");
    setup.homeC = read("HOME_C");
    setup.portB = quint16(read("PORT_B").toUInt());
    setup.portC = quint16(read("PORT_C").toUInt());
    setup.song = read("SONG");
    setup.secondSong = read("SECOND_SONG");
    return setup;
}

QString WalkSetup::hostB() const
{
    return QLatin1String(AddressB) + QLatin1Char(':') + QString::number(portB);
}

QString WalkSetup::hostC() const
{
    return QLatin1String(AddressC) + QLatin1Char(':') + QString::number(portC);
}
