/*
 * Obtains the notifier through applicationOwned, a friend because the constructor is private.
 */
#include "ownaddressnotifier.h"

OwnAddressNotifier &OwnAddressNotifier::instance()
{
    return applicationOwned<OwnAddressNotifier>();
}
