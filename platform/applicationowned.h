#pragma once

#include <QCoreApplication>
#include <QObject>

// The one object of type T for the running application, made at its first use as a child of
// the application object (T's constructor takes the parent). It ends with the application,
// never in the static destructors that run after it, when Qt's own globals may be gone
// already; a later application object gets a fresh one. Made before any application object
// exists, it has no parent and is kept to the end.
template <typename T> T &applicationOwned()
{
    static T *current = nullptr;
    if (!current) {
        current = new T(QCoreApplication::instance());
        QObject::connect(current, &QObject::destroyed, [] { current = nullptr; });
    }
    return *current;
}
