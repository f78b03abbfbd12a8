#pragma once

#include <QProcessEnvironment>
#include <QString>

// What the walk's parent process sets up and its client processes need to know: the peers'
// addresses, ports and folders, the shared files, the client's data folder and where the
// screenshots go. It travels to the children in their environment.
struct WalkSetup
{
    static constexpr char ClientAddress[] = "127.0.0.2";
    static constexpr char AddressB[] = "127.0.0.3";
    static constexpr char AddressC[] = "127.0.0.4";

    QString dataFolder;
    QString screenshotFolder;
    QString homeB;
    QString homeC;
    quint16 portB = 0;
    quint16 portC = 0;
    // The song both peers share, and the longer piece only B has.
    QString song;
    QString secondSong;

    void addTo(QProcessEnvironment &environment) const;
    static WalkSetup fromEnvironment();

    QString hostB() const;
    QString hostC() const;
};
