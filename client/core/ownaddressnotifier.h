#pragma once

#include "applicationowned.h"

#include <QObject>
#include <QString>

// Tells the views of the own address that modMain::SetMyIP has just set it, so that they
// follow every call (the options dialog's "Current IP: " label) without being refreshed.
class OwnAddressNotifier : public QObject
{
    Q_OBJECT

public:
    static OwnAddressNotifier &instance();

signals:
    // The own address as it is now kept, dotted.
    void ownAddressSet(const QString &address);

private:
    explicit OwnAddressNotifier(QObject *parent) : QObject(parent) {}
    friend OwnAddressNotifier &applicationOwned<OwnAddressNotifier>();
};
