#include "ownaddressnotifier.h"

OwnAddressNotifier &OwnAddressNotifier::instance()
{
    static OwnAddressNotifier notifier;
    return notifier;
}
