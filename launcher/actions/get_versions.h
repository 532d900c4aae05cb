#pragma once
// Reloads the zone's game versions into QVAppState::versions and notifies, or
// shows the backend's error in a snack bar and leaves everything as it was.
#include <QWidget>
#include <functional>

void getVersions(QWidget *context, std::function<void()> done = {});
