#pragma once
// Who is at the other end of a connected local socket. On Linux the
// one-launcher guard listens on an abstract name, which any user may take
// first: only a peer of this same user counts as a running launcher.
#include <QtGlobal>

// True when the peer of the connected socket runs as this process's user
// (always true on Windows, where the pipe keeps its creator's access rules).
bool isPeerOfThisUser(qintptr socketDescriptor);
