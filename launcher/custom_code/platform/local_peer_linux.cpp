/*
 * Asks the kernel for the peer's credentials with SO_PEERCRED and compares its uid with this
 * process's; any failure to read them counts as another user.
 */
#include "launcher/custom_code/platform/local_peer.h"

#include <sys/socket.h>
#include <unistd.h>

bool isPeerOfThisUser(qintptr socketDescriptor)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof(peer))
        return false;
    return peer.uid == ::getuid();
}
