#pragma once
// Reloads this PC's zone records into QVAppState::devices, reports the
// launcher's version when the backend holds another, and drops a PIN-selected
// game server whose zone changed its game-server mode. Notifies nobody.
#include <QWidget>
#include <functional>

// context is the calling screen (snack bars, language); done runs when the
// action has finished, unless the screen is gone by then.
void getDevice(QWidget *context, std::function<void()> done = {});
