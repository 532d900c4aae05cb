#pragma once
// A video attached to a chat message; a class of its own, so it never
// equals a LinkStruct with the same fields.
#include "launcher/backend/schema/structs/base_struct.h"

class VideoLinkStruct : public BaseStruct
{
    QV_RECORD_FIELD(QString, title, Title)
    QV_RECORD_FIELD(QString, url, Url)
    QV_RECORD_COMMON(VideoLinkStruct)
    QV_RECORD_STORED_READER(VideoLinkStruct)
};

size_t qHash(const VideoLinkStruct &record, size_t seed = 0);
