/*
 * Reads and writes an uploaded file as JSON object text, and gives it equality and hashing based
 * on identity. serialize builds the text by hand: bytes become an array of numbers from 0 to 255,
 * and sizes go through formatDouble so that a whole height keeps its decimal point. deserialize
 * parses with QJsonDocument but checks the raw text for sizes written as integers and refuses
 * them. Equality and hash both use the address of the byte buffer, which keeps them consistent
 * with each other.
 */
#include "launcher/backend/schema/util/qv_uploaded_file.h"
#include "launcher/backend/schema/util/format_double.h"
#include "qv_commons/ordered_json.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>

namespace {
// Reals are written by hand so that a whole height stays a real (100.0):
// the reader tells 100.0 from the integer 100.
QString optionalReal(const std::optional<double> &value)
{
    // An empty optional is written as the JSON literal null.
    return value ? formatDouble(*value) : QStringLiteral("null");
}

// QJsonValue keeps 100.0 as the integer 100, so whether the member was
// written as a real is read from the text itself.
bool writtenAsInteger(const QString &text, const char *key)
{
    // Matches the key only at the start of an object member and captures the number text after the
    // colon; only the first such member counts.
    const QRegularExpression member(QStringLiteral(R"((?:^|[{,])\s*"%1"\s*:\s*(-?[0-9][0-9.eE+-]*))")
                                        .arg(QLatin1String(key)));
    const QString number = member.match(text).captured(1);
    // A key that is missing, or not followed by a number, counts as not integer. The text 100 is
    // an integer, while 100.0 and 1e2 are not.
    return !number.isEmpty() && !number.contains(QRegularExpression(QStringLiteral("[.eE]")));
}

bool readReal(const QString &text, const QJsonObject &object, const char *key, std::optional<double> *out,
              QString *error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // An absent or null member leaves the optional empty and is not an error.
    if (value.isUndefined() || value.isNull())
        return true;
    // A string value fails, and so does the text "height":100; "height":100.0 passes.
    if (!value.isDouble() || writtenAsInteger(text, key)) {
        if (error)
            *error = QStringLiteral("\"%1\" must be a real or null").arg(QLatin1String(key));
        return false;
    }
    *out = value.toDouble();
    return true;
}

bool readText(const QJsonObject &object, const char *key, QString *out, QString *error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString()) {
        if (error)
            *error = QStringLiteral("\"%1\" must be a text or null").arg(QLatin1String(key));
        return false;
    }
    *out = value.toString();
    return true;
}
} // namespace

QString QVUploadedFile::serialize() const
{
    QStringList byteTexts;
    byteTexts.reserve(bytes.size());
    // Each byte goes through quint8 so that it prints as 0 to 255 even where char is signed: 0xff
    // gives 255, not -1.
    for (char byte : bytes)
        byteTexts.append(QString::number(quint8(byte)));
    // This template fixes the member order, and the texts are quoted with jsonQuote. A non-finite
    // size would come out as NaN or Infinity, so serializeOne refuses such files before calling
    // this.
    return QStringLiteral("{\"name\":%1,\"bytes\":[%2],\"height\":%3,\"width\":%4,\"blurHash\":%5,\"originalFilename\":%6}")
        .arg(jsonQuote(name), byteTexts.join(QLatin1Char(',')), optionalReal(height), optionalReal(width),
             blurHash ? jsonQuote(*blurHash) : QStringLiteral("null"), jsonQuote(originalFilename));
}

std::optional<QVUploadedFile> QVUploadedFile::deserialize(const QString &text, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    // A parse error gives the parser's message. Valid JSON that is not an object, such as an
    // array, gives the fixed text instead.
    if (!document.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("expected a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    QVUploadedFile file;
    // Checks run in this order: name, originalFilename, height, width, then blurHash and bytes.
    // The first failure stops the read and sets the error.
    if (!readText(object, "name", &file.name, error) || !readText(object, "originalFilename", &file.originalFilename, error)
        || !readReal(text, object, "height", &file.height, error) || !readReal(text, object, "width", &file.width, error))
        return std::nullopt;
    const QJsonValue hash = object.value(QLatin1String("blurHash"));
    if (hash.isString()) {
        file.blurHash = hash.toString();
    } else if (!hash.isUndefined() && !hash.isNull()) {
        if (error)
            *error = QStringLiteral("\"blurHash\" must be a text or null");
        return std::nullopt;
    }
    const QJsonValue bytes = object.value(QLatin1String("bytes"));
    if (bytes.isArray()) {
        for (const QJsonValue &byte : bytes.toArray()) {
            // A non-number reads as -1 and so fails the range test. 3.5 fails the floor test, and
            // 256 fails the upper bound.
            const double number = byte.toDouble(-1);
            if (!byte.isDouble() || number < 0 || number > 255 || std::floor(number) != number) {
                if (error)
                    *error = QStringLiteral("\"bytes\" must hold byte values");
                return std::nullopt;
            }
            file.bytes.append(char(quint8(number)));
        }
    } else if (!bytes.isUndefined() && !bytes.isNull()) {
        if (error)
            *error = QStringLiteral("\"bytes\" must be an array or null");
        return std::nullopt;
    }
    // Missing members keep their defaults: empty texts, no sizes, no blurHash and no bytes.
    return file;
}

QString QVUploadedFile::toString() const
{
    // Prints the byte count, not the bytes.
    return QStringLiteral("QVUploadedFile(name: %1, bytes: %2, height: %3, width: %4, blurHash: %5, originalFilename: %6)")
        .arg(name)
        .arg(bytes.size())
        .arg(optionalReal(height), optionalReal(width), blurHash.value_or(QStringLiteral("null")), originalFilename);
}

bool QVUploadedFile::operator==(const QVUploadedFile &other) const
{
    return name == other.name && height == other.height && width == other.width && blurHash == other.blurHash
        && originalFilename == other.originalFilename && bytes.constData() == other.bytes.constData()
        && bytes.size() == other.bytes.size();
}

size_t qHash(const QVUploadedFile &value, size_t seed)
{
    // Uses the buffer address, just as operator== does. An absent size hashes as -1, the same as a
    // size of -1, which at most makes two such files collide.
    return qHashMulti(seed, value.name, quintptr(value.bytes.constData()), value.height.value_or(-1),
                      value.width.value_or(-1), value.blurHash.value_or(QString()), value.originalFilename);
}
