#pragma once

#include <QString>

// What a synchronisation reads afresh for every transfer: the list server from the settings
// file, its FTP password from the secrets file, the proxy.
struct ListServerSettings
{
    static constexpr int DefaultHttpPort = 80;
    static constexpr int DefaultFtpPort = 21;

    // The file that could not be read and why ("secrets.ini: REASON"); empty when both were
    // read, or are not there. Unread settings name no list server, yet say nothing of whether
    // one is set; an unread password is not an empty one.
    QString Unreadable;
    // Empty: no list server, nothing is contacted.
    QString Host;
    int HttpPort = DefaultHttpPort;
    int FtpPort = DefaultFtpPort;
    QString FtpUser = QStringLiteral("swg_user");
    // Never logged, shown or put in an address.
    QString FtpPassword;
    bool UseProxy = false;
    QString ProxyAddress;
    QString ProxyPort;

    static ListServerSettings read(const QString &settingsFile, const QString &secretsFile);

    // "Address:Port", as typed.
    QString proxy() const { return ProxyAddress + QLatin1Char(':') + ProxyPort; }
};

// The numeric value of a setting's text: its leading whole number, 0 when there is none.
int settingNumber(const QString &text);
