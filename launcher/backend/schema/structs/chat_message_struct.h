/*
 * Declares the chat message record through the field macros. Each field is an optional with a
 * defaulting getter, and the record can be read back only from a stored map.
 */
#pragma once
// One support chat message, kept in the persisted state.
#include "launcher/backend/schema/structs/base_struct.h"
#include "launcher/backend/schema/structs/message_content_struct.h"

class ChatMessageStruct : public BaseStruct
{
    QV_RECORD_FIELD(bool, isUserMessage, IsUserMessage)
    QV_RECORD_FIELD(QString, dateTime, DateTime)
    QV_RECORD_FIELD(QString, threadId, ThreadId)
    QV_RECORD_FIELD(QString, topic, Topic)
    QV_RECORD_FIELD(MessageContentStruct, content, Content)
    QV_RECORD_FIELD(bool, isHidden, IsHidden)
    QV_RECORD_COMMON(ChatMessageStruct)
    QV_RECORD_STORED_READER(ChatMessageStruct)
};

size_t qHash(const ChatMessageStruct &record, size_t seed = 0);
