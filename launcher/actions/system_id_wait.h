#pragma once
// The PC's hash (QVAppState::systemID) is derived off the UI thread at
// start-up, so the window never waits for the hardware queries; the backend
// calls that send the hash wait for it instead.
#include <functional>

namespace data_actions {
// Start-up: the hash is on its way; calls deferred from now on wait for it.
void expectSystemId();
// Start-up: the hash is stored (or none could be derived); what waited runs,
// in the order it came.
void systemIdKnown();
// True when the call was kept to run once the hash is known; false when it
// may run now.
bool deferUntilSystemId(std::function<void()> call);
}
