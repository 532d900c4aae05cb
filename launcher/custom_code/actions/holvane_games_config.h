#pragma once
// "HolvaneGames.conf": the address of a PIN-selected game server, which the game
// reads from its version folder and from the local application data folder.
#include "launcher/backend/schema/structs/game_server_struct.h"

#include <QString>

inline constexpr char kHolvaneGamesConfigFileName[] = "HolvaneGames.conf";

// "ip:port" of a server with an address; "" for none.
QString gameServerAddress(const GameServerStruct &server);

// Writes both configuration files naming `serverAddress` ("ip:port"), and
// deletes them when it is "". Failures are logged; nothing is raised.
void checkHolvaneGamesConfig(const QString &folder, const QString &serverAddress);
