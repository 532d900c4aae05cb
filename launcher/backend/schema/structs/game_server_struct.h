#pragma once
// The game server that a PIN sign-in selects. Held in memory only.
#include "launcher/backend/schema/structs/base_struct.h"

class GameServerStruct : public BaseStruct
{
    QV_RECORD_FIELD(QString, title, Title)
    QV_RECORD_FIELD(QString, state, State)
    QV_RECORD_FIELD(QString, type, Type)
    QV_RECORD_FIELD(QString, gameZoneCode, GameZoneCode)
    QV_RECORD_FIELD(QString, expiresAt, ExpiresAt)
    QV_RECORD_FIELD(QString, serverIp, ServerIp)
    QV_RECORD_FIELD(qint64, serverPort, ServerPort)
    QV_RECORD_COMMON(GameServerStruct)
    QV_RECORD_BACKEND_READERS(GameServerStruct)
};

size_t qHash(const GameServerStruct &record, size_t seed = 0);
