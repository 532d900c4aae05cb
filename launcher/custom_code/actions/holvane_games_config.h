#pragma once
// "HolvaneGames.conf": the address of a PIN-selected game server, which the game
// reads from its version folder and from the local application data folder.
#include <QString>

inline constexpr char kHolvaneGamesConfigFileName[] = "HolvaneGames.conf";

// Writes both configuration files while the app state's game server has an
// address, and deletes them otherwise. Failures are logged; nothing is raised.
void checkHolvaneGamesConfig(const QString &folder);
