/*
 * Declares the record through QV_RECORD_* macros. Each field macro adds an optional member bound
 * to a key in game_metadata_struct.cpp. The backend-reader macro pairs with the fromMap and
 * maybeFromMap defined there, and since there is no stored-reader macro, there is no
 * fromSerializableMap.
 */
#pragma once
// One game of the zone, as the games answer lists it. Held in memory only.
#include "launcher/backend/schema/structs/base_struct.h"

class GameMetadataStruct : public BaseStruct
{
    QV_RECORD_FIELD(qint64, id, Id)
    QV_RECORD_FIELD(bool, isAvailable, IsAvailable)
    QV_RECORD_FIELD(QString, title, Title)
    QV_RECORD_FIELD(QString, previewImgUrl, PreviewImgUrl)
    QV_RECORD_FIELD(bool, isFeatured, IsFeatured)
    QV_RECORD_FIELD(qint64, ageRating, AgeRating)
    QV_RECORD_FIELD(QString, genreTitle, GenreTitle)
    QV_RECORD_FIELD(QString, platformTitle, PlatformTitle)
    QV_RECORD_FIELD(QString, description, Description)
    QV_RECORD_FIELD(QString, videoUrl, VideoUrl)
    QV_RECORD_FIELD(QString, videoUrlHd, VideoUrlHd)
    QV_RECORD_FIELD(QString, language, Language)
    QV_RECORD_COMMON(GameMetadataStruct)
    QV_RECORD_BACKEND_READERS(GameMetadataStruct)
};

size_t qHash(const GameMetadataStruct &record, size_t seed = 0);
