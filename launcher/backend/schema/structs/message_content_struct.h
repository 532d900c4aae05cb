#pragma once
// Body of a chat message: its text and the links and videos attached.
#include "launcher/backend/schema/structs/base_struct.h"
#include "launcher/backend/schema/structs/link_struct.h"
#include "launcher/backend/schema/structs/video_link_struct.h"

class MessageContentStruct : public BaseStruct
{
    QV_RECORD_FIELD(QString, text, Text)
    QV_RECORD_FIELD(QList<LinkStruct>, links, Links)
    QV_RECORD_FIELD(QList<VideoLinkStruct>, videos, Videos)
    QV_RECORD_COMMON(MessageContentStruct)
    QV_RECORD_STORED_READER(MessageContentStruct)
};

size_t qHash(const MessageContentStruct &record, size_t seed = 0);
