#pragma once
// The one rule for where the launcher fetches from: backend calls, manifests
// and game files go only to http or https addresses with a host. Any other
// scheme would make the network layer open a local file (on the caller's
// thread, where a FIFO blocks it) or, on Windows, a share on another host.
#include <QUrl>

bool isWebAddress(const QUrl &url);
