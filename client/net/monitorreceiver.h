#pragma once

#include <QByteArray>
#include <QtGlobal>

// The query monitor: queries passing through.
class MonitorReceiver
{
public:
    virtual ~MonitorReceiver() = default;

    // True while the monitor screen is the one shown.
    virtual bool monitorShown() const = 0;
    // The query's text as it arrived and the number of the second column (here the minimum
    // speed).
    virtual void NewSearch(const QByteArray &text, qint32 number) = 0;
};
