/*
 * Serialisation, comparison and hashing for a video link record. Each is handed to the generic
 * records helpers, which work from the title and url field table below. The type registers its
 * serializer during static initialisation.
 */
#include "launcher/backend/schema/structs/video_link_struct.h"
#include "launcher/backend/schema/structs/record_fields.h"

namespace {
// The constant exists only so that the registration call runs during static initialisation.
[[maybe_unused]] const bool kSerializerRegistered = registerRecordSerializer<VideoLinkStruct>();
}

auto VideoLinkStruct::fieldTable()
{
    return std::tuple{
        recordField("title", &VideoLinkStruct::m_title),
        recordField("url", &VideoLinkStruct::m_url),
    };
}

std::optional<VideoLinkStruct> VideoLinkStruct::fromSerializableMap(const QJsonObject &map, QString *error)
{
    return records::fromSerializableMap<VideoLinkStruct>(map, error);
}

RecordMap VideoLinkStruct::toMap() const
{
    return records::toMap(*this);
}

OrderedJsonFields VideoLinkStruct::toSerializableMap() const
{
    return records::toSerializableMap(*this);
}

QString VideoLinkStruct::toString() const
{
    return records::toString(*this, "VideoLinkStruct");
}

bool VideoLinkStruct::operator==(const VideoLinkStruct &other) const
{
    return records::equal(*this, other);
}

size_t qHash(const VideoLinkStruct &record, size_t seed)
{
    return records::hash(record, seed);
}
