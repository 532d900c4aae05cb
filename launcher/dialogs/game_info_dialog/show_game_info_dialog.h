#pragma once
// Opens the trailer dialog of `game` over the whole window of `context`;
// `done` runs once it has closed, while `context` lives.
#include "launcher/backend/schema/structs/game_metadata_struct.h"

#include <QWidget>
#include <functional>

void showGameInfoDialog(QWidget *context, const GameMetadataStruct &game, std::function<void()> done = {});
