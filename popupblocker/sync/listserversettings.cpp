/*
 * Gathers what a transfer needs to reach the list server: host, ports, FTP user and proxy from the
 * settings file, the FTP password from the secrets file. A failed load ends the read at once with
 * the reason in Unreadable, so a caller tests that before it uses the other fields. Numbers go
 * through settingNumber, which turns unusable text into 0 and leaves the fallback to its caller.
 */
#include "listserversettings.h"

#include "filefailure.h"
#include "inifile.h"
#include "secretsfile.h"

#include <QRegularExpression>

int settingNumber(const QString &text)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*([-+]?\\d+)"));
    const QRegularExpressionMatch match = leading.match(text);
    // toInt fails on a number too large for int, so "99999999999" gives 0 just as "abc" does,
    // while "8080x" gives 8080.
    bool ok = false;
    const int number = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
    return ok ? number : 0;
}

namespace {

int port(const IniFile &ini, const QString &key, int fallback)
{
    const int number = settingNumber(ini.value(QStringLiteral("Server"), key, QString()));
    // Missing or unusable text arrives as 0; that, a negative number and 65536 or more give the
    // fallback.
    return number > 0 && number < 65536 ? number : fallback;
}

} // namespace

ListServerSettings ListServerSettings::read(const QString &settingsFile, const QString &secretsFile)
{
    ListServerSettings settings;
    const IniFile ini(settingsFile);
    if (!ini.loadFailure().isEmpty()) {
        settings.Unreadable = FileFailure::text(settingsFile, ini.loadFailure());
        return settings;
    }
    const IniFile secrets = SecretsFile(secretsFile).read();
    if (!secrets.loadFailure().isEmpty()) {
        settings.Unreadable = FileFailure::text(secretsFile, secrets.loadFailure());
        return settings;
    }
    const QString server = QStringLiteral("Server");
    settings.Host = ini.value(server, QStringLiteral("Host"), QString()).trimmed();
    settings.HttpPort = port(ini, QStringLiteral("HttpPort"), DefaultHttpPort);
    settings.FtpPort = port(ini, QStringLiteral("FtpPort"), DefaultFtpPort);
    settings.FtpUser = ini.value(server, QStringLiteral("FtpUser"), settings.FtpUser);
    settings.FtpPassword = secrets.value(server, QStringLiteral("FtpPassword"), QString());
    const QString proxy = QStringLiteral("Proxy");
    settings.UseProxy = settingNumber(ini.value(proxy, QStringLiteral("Use"), QString())) == 1;
    settings.ProxyAddress = ini.value(proxy, QStringLiteral("Address"), QString());
    settings.ProxyPort = ini.value(proxy, QStringLiteral("Port"), QString());
    return settings;
}
