/*
 * Holds a message body whose links and videos are lists of nested records. Each list is written as
 * bracketed, quoted serialize() output of its elements, and is read back through
 * deserializeStructParam using each element type's fromSerializableMap.
 */
#include "launcher/backend/schema/structs/message_content_struct.h"
#include "launcher/backend/schema/structs/record_fields.h"

namespace {
[[maybe_unused]] const bool kSerializerRegistered = registerRecordSerializer<MessageContentStruct>();
}

// There is no fromMap here because readBackendValue has overloads for scalar types only. Equality
// compares the lists element by element, and an absent list equals an empty one.
auto MessageContentStruct::fieldTable()
{
    return std::tuple{
        recordField("text", &MessageContentStruct::m_text),
        recordField("links", &MessageContentStruct::m_links),
        recordField("videos", &MessageContentStruct::m_videos),
    };
}

std::optional<MessageContentStruct> MessageContentStruct::fromSerializableMap(const QJsonObject &map, QString *error)
{
    return records::fromSerializableMap<MessageContentStruct>(map, error);
}

RecordMap MessageContentStruct::toMap() const
{
    return records::toMap(*this);
}

OrderedJsonFields MessageContentStruct::toSerializableMap() const
{
    return records::toSerializableMap(*this);
}

QString MessageContentStruct::toString() const
{
    return records::toString(*this, "MessageContentStruct");
}

bool MessageContentStruct::operator==(const MessageContentStruct &other) const
{
    return records::equal(*this, other);
}

size_t qHash(const MessageContentStruct &record, size_t seed)
{
    return records::hash(record, seed);
}
