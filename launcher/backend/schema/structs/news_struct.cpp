/*
 * Maps news rows onto NewsStruct and passes every operation to records::. A record is read only
 * from a backend object or value. An id given as a whole double such as 12.0 is accepted as 12,
 * while created_at stays as text.
 */
#include "launcher/backend/schema/structs/news_struct.h"
#include "launcher/backend/schema/structs/record_fields.h"

namespace {
[[maybe_unused]] const bool kSerializerRegistered = registerRecordSerializer<NewsStruct>();
}

auto NewsStruct::fieldTable()
{
    return std::tuple{
        recordField("id", &NewsStruct::m_id),
        recordField("created_at", &NewsStruct::m_createdAt),
        recordField("title", &NewsStruct::m_title),
        recordField("content", &NewsStruct::m_content),
        recordField("image_url", &NewsStruct::m_imageUrl),
    };
}

std::optional<NewsStruct> NewsStruct::fromMap(const QJsonObject &map, QString *error)
{
    return records::fromMap<NewsStruct>(map, error);
}

std::optional<NewsStruct> NewsStruct::maybeFromMap(const QJsonValue &value, QString *error)
{
    return records::maybeFromMap<NewsStruct>(value, error);
}

RecordMap NewsStruct::toMap() const
{
    return records::toMap(*this);
}

OrderedJsonFields NewsStruct::toSerializableMap() const
{
    return records::toSerializableMap(*this);
}

QString NewsStruct::toString() const
{
    return records::toString(*this, "NewsStruct");
}

// An absent field equals its default, so a news item without an id equals one with id 0, and both
// hash alike.
bool NewsStruct::operator==(const NewsStruct &other) const
{
    return records::equal(*this, other);
}

size_t qHash(const NewsStruct &record, size_t seed)
{
    return records::hash(record, seed);
}
