#pragma once
// Reloads the zone's game versions into QVAppState::versions and notifies, or
// shows the backend's error in a snack bar and leaves everything as it was.
// done(ok) tells which, so that a caller never trusts a list that failed.
#include <QWidget>
#include <functional>

void getVersions(QWidget *context, std::function<void(bool ok)> done = {});
