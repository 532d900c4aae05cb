#pragma once
// A link attached to a chat message.
#include "launcher/backend/schema/structs/base_struct.h"

class LinkStruct : public BaseStruct
{
    QV_RECORD_FIELD(QString, title, Title)
    QV_RECORD_FIELD(QString, url, Url)
    QV_RECORD_COMMON(LinkStruct)
    QV_RECORD_STORED_READER(LinkStruct)
};

size_t qHash(const LinkStruct &record, size_t seed = 0);
