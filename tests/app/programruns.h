#pragma once

// What the whole-program tests share: data folders each program runs on without questions, the
// files that tell that a copy runs and holds its folder (and, from the test support, the
// processes a process started).

#include "childprocesses.h"
#include "inifile.h"
#include "programversion.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// The file's bytes, empty when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A data folder whose settings need no wizard and open no listening port.
inline bool prepareHome(const QString &home)
{
    const QString ini = home + QStringLiteral("/corvalen.ini");
    return QDir().mkpath(home) && writeIniValue(ini, "Network", "Port", "0") &&
           writeIniValue(ini, "General GUI", "Version", programVersionText());
}

// Settings of each program's own, so that the folder holds what a start would rewrite.
inline bool seedSettings(const QString &program, const QString &home)
{
    if (program == QLatin1String("corvalen") || program == QLatin1String("corvnode") ||
        program == QLatin1String("corvdb"))
        return prepareHome(home);
    if (program == QLatin1String("swatwing"))
        return writeIniValue(home + QStringLiteral("/swatwing.ini"), "Preferences", "ShowInTray",
                             "False")
            .saved();
    return writeIniValue(home + QStringLiteral("/Tarnbell.ini"), "General", "Interval", "5")
        .saved();
}

// The lock file a copy of the program holds in its data folder; the test node's is the client's.
inline QString lockName(const QString &program)
{
    const bool node = program == QLatin1String("corvnode");
    return (node ? QStringLiteral("corvalen") : program) + QStringLiteral(".lock");
}

inline QString lockIn(const QString &home, const QString &program)
{
    return home + u'/' + lockName(program);
}

// A file the program makes once it runs on its folder, after its lock.
inline QString runningSign(const QString &program)
{
    if (program == QLatin1String("corvalen"))
        return QStringLiteral("MyWebpage.html");
    if (program == QLatin1String("swatwing"))
        return QStringLiteral("SOUNDS/THUNDER.WAV");
    return QStringLiteral("NewMail.wav");
}
