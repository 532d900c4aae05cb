/*
 * Maps the snake_case keys of the games answer onto GameMetadataStruct and passes parsing,
 * writing, equality and hashing to records::. Only backend readers exist: a missing or null key
 * leaves its field unset, while a mistyped value fails the whole record.
 */
#include "launcher/backend/schema/structs/game_metadata_struct.h"
#include "launcher/backend/schema/structs/record_fields.h"

namespace {
[[maybe_unused]] const bool kSerializerRegistered = registerRecordSerializer<GameMetadataStruct>();
}

// The order here fixes the key order of toMap and toSerializableMap and the order in which hash()
// mixes the fields.
auto GameMetadataStruct::fieldTable()
{
    return std::tuple{
        recordField("id", &GameMetadataStruct::m_id),
        recordField("is_available", &GameMetadataStruct::m_isAvailable),
        recordField("title", &GameMetadataStruct::m_title),
        recordField("preview_img_url", &GameMetadataStruct::m_previewImgUrl),
        recordField("is_featured", &GameMetadataStruct::m_isFeatured),
        recordField("age_rating", &GameMetadataStruct::m_ageRating),
        recordField("genre_title", &GameMetadataStruct::m_genreTitle),
        recordField("platform_title", &GameMetadataStruct::m_platformTitle),
        recordField("description", &GameMetadataStruct::m_description),
        recordField("video_url", &GameMetadataStruct::m_videoUrl),
        recordField("video_url_hd", &GameMetadataStruct::m_videoUrlHd),
        recordField("language", &GameMetadataStruct::m_language),
    };
}

std::optional<GameMetadataStruct> GameMetadataStruct::fromMap(const QJsonObject &map, QString *error)
{
    return records::fromMap<GameMetadataStruct>(map, error);
}

// Returns nullopt without touching error when the value is not an object. A missing record and a
// bad one therefore look alike in the result; only a bad field sets error.
std::optional<GameMetadataStruct> GameMetadataStruct::maybeFromMap(const QJsonValue &value, QString *error)
{
    return records::maybeFromMap<GameMetadataStruct>(value, error);
}

RecordMap GameMetadataStruct::toMap() const
{
    return records::toMap(*this);
}

OrderedJsonFields GameMetadataStruct::toSerializableMap() const
{
    return records::toSerializableMap(*this);
}

QString GameMetadataStruct::toString() const
{
    return records::toString(*this, "GameMetadataStruct");
}

bool GameMetadataStruct::operator==(const GameMetadataStruct &other) const
{
    return records::equal(*this, other);
}

size_t qHash(const GameMetadataStruct &record, size_t seed)
{
    return records::hash(record, seed);
}
