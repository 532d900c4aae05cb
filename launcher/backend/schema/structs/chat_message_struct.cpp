/*
 * Binds ChatMessageStruct's members to their JSON names in fieldTable. Every record operation
 * forwards to the shared records:: templates, which take the record type and use that table. Only
 * the stored-map reader is defined; there is no backend reader.
 */
#include "launcher/backend/schema/structs/chat_message_struct.h"
#include "launcher/backend/schema/structs/record_fields.h"

namespace {
// The call runs during static initialisation of this file; the flag exists only so that the call
// is made.
[[maybe_unused]] const bool kSerializerRegistered = registerRecordSerializer<ChatMessageStruct>();
}

auto ChatMessageStruct::fieldTable()
{
    // The JSON names differ from the getters, e.g. m_isUserMessage is stored under
    // is_user_message.
    return std::tuple{
        recordField("is_user_message", &ChatMessageStruct::m_isUserMessage),
        recordField("date_time", &ChatMessageStruct::m_dateTime),
        recordField("thread_id", &ChatMessageStruct::m_threadId),
        recordField("topic", &ChatMessageStruct::m_topic),
        recordField("content", &ChatMessageStruct::m_content),
        recordField("is_hidden", &ChatMessageStruct::m_isHidden),
    };
}

std::optional<ChatMessageStruct> ChatMessageStruct::fromSerializableMap(const QJsonObject &map, QString *error)
{
    return records::fromSerializableMap<ChatMessageStruct>(map, error);
}

RecordMap ChatMessageStruct::toMap() const
{
    return records::toMap(*this);
}

OrderedJsonFields ChatMessageStruct::toSerializableMap() const
{
    return records::toSerializableMap(*this);
}

QString ChatMessageStruct::toString() const
{
    return records::toString(*this, "ChatMessageStruct");
}

bool ChatMessageStruct::operator==(const ChatMessageStruct &other) const
{
    return records::equal(*this, other);
}

// Together with operator==, this lets the record serve as a QHash or QSet key.
size_t qHash(const ChatMessageStruct &record, size_t seed)
{
    return records::hash(record, seed);
}
