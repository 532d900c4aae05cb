/*
 * Binds the game server fields to backend keys and passes every operation to records::. state,
 * type and expiresAt are text here, so a JSON number under those keys fails with "expected a
 * text". server_port is read as an integer and accepts 7777 and 7777.0 alike.
 */
#include "launcher/backend/schema/structs/game_server_struct.h"
#include "launcher/backend/schema/structs/record_fields.h"

namespace {
[[maybe_unused]] const bool kSerializerRegistered = registerRecordSerializer<GameServerStruct>();
}

auto GameServerStruct::fieldTable()
{
    return std::tuple{
        recordField("title", &GameServerStruct::m_title),
        recordField("state", &GameServerStruct::m_state),
        recordField("type", &GameServerStruct::m_type),
        recordField("game_zone_code", &GameServerStruct::m_gameZoneCode),
        recordField("expires_at", &GameServerStruct::m_expiresAt),
        recordField("server_ip", &GameServerStruct::m_serverIp),
        recordField("server_port", &GameServerStruct::m_serverPort),
    };
}

// At the first mistyped field, error receives the key and the reason, e.g. "server_port": expected
// an integer, got 7777.5 (double), and no record is returned.
std::optional<GameServerStruct> GameServerStruct::fromMap(const QJsonObject &map, QString *error)
{
    return records::fromMap<GameServerStruct>(map, error);
}

std::optional<GameServerStruct> GameServerStruct::maybeFromMap(const QJsonValue &value, QString *error)
{
    return records::maybeFromMap<GameServerStruct>(value, error);
}

RecordMap GameServerStruct::toMap() const
{
    return records::toMap(*this);
}

OrderedJsonFields GameServerStruct::toSerializableMap() const
{
    return records::toSerializableMap(*this);
}

QString GameServerStruct::toString() const
{
    return records::toString(*this, "GameServerStruct");
}

bool GameServerStruct::operator==(const GameServerStruct &other) const
{
    return records::equal(*this, other);
}

size_t qHash(const GameServerStruct &record, size_t seed)
{
    return records::hash(record, seed);
}
