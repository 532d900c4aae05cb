#pragma once
// One news item, a row of the news table. Held in memory only.
#include "launcher/backend/schema/structs/base_struct.h"

class NewsStruct : public BaseStruct
{
    QV_RECORD_FIELD(qint64, id, Id)
    QV_RECORD_FIELD(QString, createdAt, CreatedAt)
    QV_RECORD_FIELD(QString, title, Title)
    QV_RECORD_FIELD(QString, content, Content)
    QV_RECORD_FIELD(QString, imageUrl, ImageUrl)
    QV_RECORD_COMMON(NewsStruct)
    QV_RECORD_BACKEND_READERS(NewsStruct)
};

size_t qHash(const NewsStruct &record, size_t seed = 0);
