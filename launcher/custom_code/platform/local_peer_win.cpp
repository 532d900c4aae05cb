/*
 * Always true here; the descriptor is never looked at.
 */
#include "launcher/custom_code/platform/local_peer.h"

bool isPeerOfThisUser(qintptr socketDescriptor)
{
    Q_UNUSED(socketDescriptor);
    return true;
}
