#pragma once
// A file the user picked for upload, held in memory.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

struct QVUploadedFile
{
    QString name;
    QByteArray bytes;
    std::optional<double> height;
    std::optional<double> width;
    std::optional<QString> blurHash;
    QString originalFilename;

    // JSON object text with "name", "bytes", "height", "width", "blurHash",
    // "originalFilename".
    QString serialize() const;
    // No value (and the reason in *error) when the text is not such an object.
    static std::optional<QVUploadedFile> deserialize(const QString &text, QString *error = nullptr);
    QString toString() const;
    // Same buffer, not merely equal bytes: an upload is identified by its data.
    bool operator==(const QVUploadedFile &other) const;
};

size_t qHash(const QVUploadedFile &value, size_t seed = 0);
