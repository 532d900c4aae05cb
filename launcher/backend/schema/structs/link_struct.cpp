/*
 * Binds a link's title and url and offers only the stored-text reader, the one a message content
 * uses to rebuild its nested links. Both fields are strings, so storedText writes them unchanged.
 */
#include "launcher/backend/schema/structs/link_struct.h"
#include "launcher/backend/schema/structs/record_fields.h"

namespace {
[[maybe_unused]] const bool kSerializerRegistered = registerRecordSerializer<LinkStruct>();
}

// Unset fields are left out of toMap, so toString shows only the fields that are set.
auto LinkStruct::fieldTable()
{
    return std::tuple{
        recordField("title", &LinkStruct::m_title),
        recordField("url", &LinkStruct::m_url),
    };
}

std::optional<LinkStruct> LinkStruct::fromSerializableMap(const QJsonObject &map, QString *error)
{
    return records::fromSerializableMap<LinkStruct>(map, error);
}

RecordMap LinkStruct::toMap() const
{
    return records::toMap(*this);
}

OrderedJsonFields LinkStruct::toSerializableMap() const
{
    return records::toSerializableMap(*this);
}

QString LinkStruct::toString() const
{
    return records::toString(*this, "LinkStruct");
}

bool LinkStruct::operator==(const LinkStruct &other) const
{
    return records::equal(*this, other);
}

size_t qHash(const LinkStruct &record, size_t seed)
{
    return records::hash(record, seed);
}
