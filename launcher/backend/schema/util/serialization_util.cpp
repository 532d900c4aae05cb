/*
 * Converts parameter values held in QVariants to and from text, with one text form for each
 * ParamType. serializeParam and deserializeParam are the entry points. Each turns a missing value
 * into no result, handles a list as a JSON array of element texts, and hands single values to
 * serializeOne or deserializeOne. They log errors with qWarning rather than returning them. Record
 * values are serialised through a table keyed by meta type id, which registerRecordSerializer
 * fills. The qv_detail helpers accept a nested record either as a JSON value or as its text.
 */
#include "launcher/backend/schema/util/serialization_util.h"
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSequentialIterable>
#include <QtDebug>
#include <cmath>

namespace {
// Date-times reach 100,000,000 days either side of the epoch.
constexpr qint64 maxEpochMilliseconds = 8640000000000000LL;

// A null error pointer is skipped, so every caller may pass nullptr when it does not want the
// reason.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Any JSON value, also a bare scalar, from its text.
std::optional<QJsonValue> parseJsonText(const QString &text, QString *error)
{
    QJsonParseError parseError;
    // QJsonDocument parses only an object or an array, so the text is wrapped in brackets: 42
    // becomes [42] and yields 42. Text holding several values, such as 1,2, parses to two elements
    // and fails the size check. Empty text gives [] and fails as well.
    const QJsonDocument document = QJsonDocument::fromJson((u'[' + text + u']').toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1) {
        setError(error, QStringLiteral("not a JSON text: %1").arg(text.left(80)));
        return std::nullopt;
    }
    return document.array().first();
}

// Every element text is quoted as a JSON string, so a list of the ints 1 and 2 becomes ["1","2"].
// deserializeParam reads back only string elements.
QString jsonArrayOfTexts(const QStringList &texts)
{
    QStringList quoted;
    for (const QString &text : texts)
        quoted.append(jsonQuote(text));
    return u'[' + quoted.join(u',') + u']';
}

// ULongLong is left out because the Int case handles it with its own range check. Reals and every
// other type count as not integer here.
bool isIntegerType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// A function-local static is built on first use. Registrations made from other files' static
// initialisers therefore find it constructed, whatever the initialisation order.
QHash<int, RecordSerializer> &recordSerializers()
{
    static QHash<int, RecordSerializer> serializers;
    return serializers;
}

std::optional<QString> serializeRecordVariant(const QVariant &value)
{
    // The lookup uses the meta type id. A type that was never registered yields an empty
    // serializer and so no text.
    const RecordSerializer serializer = recordSerializers().value(value.metaType().id());
    if (!serializer)
        return std::nullopt;
    return serializer(value);
}

template<class... Enums>
std::optional<QString> enumVariantName(const QVariant &value)
{
    // The fold over || stops at the first enum type equal to the variant's meta type and takes
    // that type's name. If no type matches, the result stays empty.
    std::optional<QString> name;
    ((value.metaType() == QMetaType::fromType<Enums>() ? (name = enumName(value.value<Enums>()), true) : false) || ...);
    return name;
}

template<class... Enums>
QVariant enumFromName(QMetaType type, const QString &text)
{
    QVariant result;
    // attempt reports true as soon as the type matches, even when the text names no value of that
    // enum. The fold then stops and an invalid QVariant is returned.
    auto attempt = [&](auto tag) {
        using T = decltype(tag);
        if (type != QMetaType::fromType<T>())
            return false;
        if (const auto value = deserializeEnum<T>(text))
            result = QVariant::fromValue(*value);
        return true;
    };
    (attempt(Enums{}) || ...);
    return result;
}

QString typeNameOf(const QVariant &value)
{
    return QString::fromLatin1(value.metaType().name());
}

// Returns the text for one value that is not a list. When the variant's type does not fit the
// ParamType, it returns no value and puts the reason in *error.
std::optional<QString> serializeOne(const QVariant &value, ParamType type, QString *error)
{
    auto wrongType = [&](const char *expected) {
        setError(error, QStringLiteral("expected %1, got %2").arg(QLatin1String(expected), typeNameOf(value)));
        return std::optional<QString>();
    };
    switch (type) {
    case ParamType::Int:
        // An unsigned 64-bit value above the largest qint64, such as 2^63, cannot be held as a
        // qint64 and is refused. Smaller unsigned values go on to the conversion below.
        if (value.typeId() == QMetaType::ULongLong && value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return wrongType("a 64-bit integer");
        if (!isIntegerType(value) && value.typeId() != QMetaType::ULongLong)
            return wrongType("an integer");
        return QString::number(value.toLongLong());
    case ParamType::Double:
        // Integers are accepted and written as reals, so an int 3 becomes 3.0 through
        // formatDouble.
        if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float && !isIntegerType(value))
            return wrongType("a real");
        return formatDouble(value.toDouble());
    case ParamType::String:
        if (value.typeId() != QMetaType::QString)
            return wrongType("a text");
        return value.toString();
    case ParamType::Bool:
        if (value.typeId() != QMetaType::Bool)
            return wrongType("a boolean");
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case ParamType::DateTime:
        // An invalid date-time has no epoch time, so it is refused in the same way as a wrong
        // type.
        if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid())
            return wrongType("a date-time");
        return dateTimeToString(value.toDateTime());
    case ParamType::DateTimeRange:
        if (value.metaType() != QMetaType::fromType<DateTimeRange>())
            return wrongType("a date-time range");
        return dateTimeRangeToString(value.value<DateTimeRange>());
    case ParamType::LatLng:
        if (value.metaType() != QMetaType::fromType<LatLng>())
            return wrongType("a LatLng");
        return value.value<LatLng>().serialize();
    case ParamType::Color:
        if (value.typeId() != QMetaType::QColor)
            return wrongType("a colour");
        return colorToString(value.value<QColor>());
    case ParamType::QVPlace:
        if (value.metaType() != QMetaType::fromType<QVPlace>())
            return wrongType("a QVPlace");
        return placeToString(value.value<QVPlace>());
    case ParamType::QVUploadedFile: {
        if (value.metaType() != QMetaType::fromType<QVUploadedFile>())
            return wrongType("a QVUploadedFile");
        const QVUploadedFile file = value.value<QVUploadedFile>();
        // formatDouble would write NaN or Infinity into the file's JSON text, and neither is a
        // JSON number, so sizes that are not finite are refused here.
        if ((file.height && !std::isfinite(*file.height)) || (file.width && !std::isfinite(*file.width))) {
            setError(error, QStringLiteral("a non-finite real cannot be encoded as JSON"));
            return std::nullopt;
        }
        return file.serialize();
    }
    case ParamType::JSON: {
        QJsonValue json;
        // JSON values, objects and arrays are taken as they are. Any other variant goes through
        // QJsonValue::fromVariant.
        if (value.metaType() == QMetaType::fromType<QJsonValue>())
            json = value.value<QJsonValue>();
        else if (value.metaType() == QMetaType::fromType<QJsonObject>())
            json = value.value<QJsonObject>();
        else if (value.metaType() == QMetaType::fromType<QJsonArray>())
            json = value.value<QJsonArray>();
        else
            json = QJsonValue::fromVariant(value);
        // fromVariant gives null for a type it cannot convert. A null result is therefore accepted
        // only from a null pointer variant, or from a QJsonValue that already held null.
        if (json.isNull() && value.typeId() != QMetaType::Nullptr && value.metaType() != QMetaType::fromType<QJsonValue>()) {
            setError(error, QStringLiteral("%1 cannot be encoded as JSON").arg(typeNameOf(value)));
            return std::nullopt;
        }
        if (json.isDouble() && !std::isfinite(json.toDouble())) {
            setError(error, QStringLiteral("a non-finite real cannot be encoded as JSON"));
            return std::nullopt;
        }
        // QJsonDocument writes only objects and arrays, so the value is wrapped in a one-element
        // array and the brackets are cut off afterwards. The text a becomes ["a"] and then "a".
        const QByteArray text = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(text.mid(1, text.size() - 2));
    }
    case ParamType::DataStruct:
        return serializeRecordVariant(value);
    case ParamType::Enum:
        return enumVariantName<TicketState, TicketTopic, TicketLanguage, HorizontalAlignment, GameServerType>(value);
    }
    // Reached only for a type value outside the listed cases.
    return std::nullopt;
}

// Turns one element's text back into a QVariant of the ParamType's type, and an invalid QVariant
// means the text did not fit. Some failures set no error text and so log nothing: a bad int, real
// or enum name, an empty date-time, or a wrong number of parts.
QVariant deserializeOne(const QString &text, ParamType type, const StructBuilder &structBuilder, QMetaType enumType,
                        QString *error)
{
    switch (type) {
    case ParamType::Int: {
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    case ParamType::Double: {
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    case ParamType::String:
        return text;
    case ParamType::Bool:
        // Only the exact text true gives true. Any other text, including TRUE, reads as false
        // instead of failing.
        return text == QLatin1String("true");
    case ParamType::DateTime: {
        const auto time = dateTimeFromString(text, error);
        return time ? QVariant(*time) : QVariant();
    }
    case ParamType::DateTimeRange: {
        const auto range = dateTimeRangeFromString(text, error);
        return range ? QVariant::fromValue(*range) : QVariant();
    }
    case ParamType::LatLng: {
        const auto position = latLngFromString(text, error);
        return position ? QVariant::fromValue(*position) : QVariant();
    }
    case ParamType::Color: {
        const auto color = colorFromString(text, error);
        return color ? QVariant(*color) : QVariant();
    }
    case ParamType::QVPlace: {
        const auto place = placeFromString(text, error);
        return place ? QVariant::fromValue(*place) : QVariant();
    }
    case ParamType::QVUploadedFile: {
        const auto file = QVUploadedFile::deserialize(text, error);
        return file ? QVariant::fromValue(*file) : QVariant();
    }
    case ParamType::JSON: {
        const auto json = parseJsonText(text, error);
        return json ? QVariant::fromValue(*json) : QVariant();
    }
    case ParamType::DataStruct: {
        const auto json = parseJsonText(text, error);
        if (!json)
            return {};
        // JSON null is let through, and toObject turns it into an empty object for the builder.
        if (!json->isObject() && !json->isNull()) {
            setError(error, QStringLiteral("expected a JSON object"));
            return {};
        }
        // Without a builder the record cannot be made, so the result is invalid and no error text
        // is set.
        if (!structBuilder)
            return {};
        return structBuilder(json->toObject(), error);
    }
    case ParamType::Enum:
        return enumFromName<TicketState, TicketTopic, TicketLanguage, HorizontalAlignment, GameServerType>(enumType, text);
    }
    return {};
}
} // namespace

QString paramTypeName(ParamType type)
{
    // The names are indexed by the enum's value, so their order must follow ParamType's
    // enumerators. Precondition: int(type) lies between 0 and 12.
    static const char *const names[] = {"int",     "double",  "String", "bool",           "DateTime",
                                        "DateTimeRange", "LatLng", "Color", "QVPlace", "QVUploadedFile",
                                        "JSON",    "DataStruct", "Enum"};
    return QString::fromLatin1(names[int(type)]);
}

QString toString(ParamType type)
{
    // For example, ParamType::Double gives ParamType.double.
    return QStringLiteral("ParamType.") + paramTypeName(type);
}

QString dateTimeToString(const QDateTime &value)
{
    // A one-letter prefix marks the spec, u for UTC and l for anything else, followed by the
    // milliseconds since the epoch. A UTC time 1.5 s after the epoch gives u1500. No offset or
    // zone beyond that is kept.
    return (value.timeSpec() == Qt::UTC ? u'u' : u'l') + QString::number(value.toMSecsSinceEpoch());
}

QString dateTimeToString(qint64 microsecondsSinceEpoch, bool isUtc)
{
    // Integer division truncates toward zero, so a negative remainder steps one millisecond lower,
    // which gives the floor instead. -1500 microseconds gives -1 and then -2 ms.
    qint64 milliseconds = microsecondsSinceEpoch / 1000;
    if (microsecondsSinceEpoch % 1000 < 0)
        --milliseconds;
    return (isUtc ? u'u' : u'l') + QString::number(milliseconds);
}

std::optional<QDateTime> dateTimeFromString(const QString &text, QString *error)
{
    // Empty text fails without an error message.
    if (text.isEmpty())
        return std::nullopt;
    const bool isUtc = text.startsWith(u'u');
    // Text without a prefix is read as a local time, the same as the l prefix.
    const QString number = (isUtc || text.startsWith(u'l')) ? text.mid(1) : text;
    bool ok = false;
    const qint64 milliseconds = number.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // A value such as 9e15 ms is refused with a message instead of being built into a date-time.
    if (milliseconds > maxEpochMilliseconds || milliseconds < -maxEpochMilliseconds) {
        setError(error, QStringLiteral("time %1 ms is outside the date-time range").arg(milliseconds));
        return std::nullopt;
    }
    return isUtc ? QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC) : QDateTime::fromMSecsSinceEpoch(milliseconds);
}

QString dateTimeRangeToString(const DateTimeRange &value)
{
    return dateTimeToString(value.start) + u'|' + dateTimeToString(value.end);
}

std::optional<DateTimeRange> dateTimeRangeFromString(const QString &text, QString *error)
{
    // Exactly one bar is required: u0|u1 splits into two date-times, while a missing or extra bar
    // fails without a message. A failing half keeps the message that half set.
    const QStringList parts = text.split(u'|');
    if (parts.size() != 2)
        return std::nullopt;
    const auto start = dateTimeFromString(parts[0], error);
    if (!start)
        return std::nullopt;
    const auto end = dateTimeFromString(parts[1], error);
    if (!end)
        return std::nullopt;
    return DateTimeRange{*start, *end};
}

std::optional<LatLng> latLngFromString(const QString &text, QString *error)
{
    // Both halves are trimmed, so "1.5, -2" reads as latitude 1.5 and longitude -2. Any number of
    // commas other than one fails without a message.
    const QStringList parts = text.split(u',');
    if (parts.size() != 2)
        return std::nullopt;
    LatLng position;
    double *targets[] = {&position.latitude, &position.longitude};
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        *targets[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok) {
            setError(error, QStringLiteral("invalid real in LatLng: %1").arg(parts[i]));
            return std::nullopt;
        }
    }
    return position;
}

QString placeToString(const QVPlace &value)
{
    // latLng is stored as its lat,lng text rather than as a nested object, and placeFromString
    // reads it back through latLngFromString.
    return writeOrderedJsonObject({{QStringLiteral("latLng"), value.latLng.serialize()},
                                   {QStringLiteral("name"), value.name},
                                   {QStringLiteral("address"), value.address},
                                   {QStringLiteral("city"), value.city},
                                   {QStringLiteral("state"), value.state},
                                   {QStringLiteral("country"), value.country},
                                   {QStringLiteral("zipCode"), value.zipCode}});
}

std::optional<QVPlace> placeFromString(const QString &text, QString *error)
{
    const auto json = parseJsonText(text, error);
    if (!json)
        return std::nullopt;
    if (!json->isObject()) {
        setError(error, QStringLiteral("expected a JSON object for a place"));
        return std::nullopt;
    }
    const QJsonObject object = json->toObject();
    QVPlace place;
    const QJsonValue latLng = object.value(QLatin1String("latLng"));
    // A missing latLng leaves the position at 0,0. One that is present must be a string holding a
    // valid pair.
    if (!latLng.isUndefined()) {
        const auto position = latLng.isString() ? latLngFromString(latLng.toString(), error) : std::nullopt;
        if (!position) {
            // A more specific reason from latLngFromString is kept; the generic text is used only
            // when none was set.
            if (error && error->isEmpty())
                *error = QStringLiteral("invalid \"latLng\" in a place");
            return std::nullopt;
        }
        place.latLng = *position;
    }
    const std::pair<const char *, QString *> texts[] = {{"name", &place.name},       {"address", &place.address},
                                                        {"city", &place.city},       {"state", &place.state},
                                                        {"country", &place.country}, {"zipCode", &place.zipCode}};
    for (const auto &[key, target] : texts) {
        const QJsonValue value = object.value(QLatin1String(key));
        // Absent or null text fields stay empty. Any other value that is not a string fails the
        // whole place.
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isString()) {
            setError(error, QStringLiteral("\"%1\" of a place must be a text").arg(QLatin1String(key)));
            return std::nullopt;
        }
        *target = value.toString();
    }
    return place;
}

QString colorToString(const QColor &value)
{
    const QRgb rgba = value.rgba();
    const int channels[] = {qRed(rgba), qGreen(rgba), qBlue(rgba), qAlpha(rgba)};
    // Opaque colours drop the alpha digits.
    const bool opaque = channels[3] == 0xff;
    // The short form is used only if every channel, alpha included, has two equal hex digits.
    // Opaque 0x11,0x22,0x33 gives #123, while 0x12,0x34,0x56 gives #123456.
    bool repeated = true;
    for (int channel : channels)
        repeated = repeated && (channel >> 4) == (channel & 0xf);
    QString out = QStringLiteral("#");
    for (int i = 0; i < (opaque ? 3 : 4); ++i) {
        if (repeated)
            out += QString::number(channels[i] & 0xf, 16);
        else
            out += QStringLiteral("%1").arg(channels[i], 2, 16, QLatin1Char('0'));
    }
    return out;
}

std::optional<QColor> colorFromString(const QString &text, QString *error)
{
    // Input is trimmed and lowercased, so " #ABC " and #abc read the same.
    const QString css = text.trimmed().toLower();
    if (css.startsWith(u'#')) {
        const QString hex = css.mid(1);
        bool ok = false;
        const uint number = hex.toUInt(&ok, 16);
        if (ok && (hex.size() == 3 || hex.size() == 4)) {
            // Short forms take one hex digit per channel and multiply it by 0x11, so #f80 gives
            // 255, 136 and 0, with alpha 255.
            auto digit = [&](int i) { return int((number >> (4 * (hex.size() - 1 - i))) & 0xf) * 0x11; };
            return QColor(digit(0), digit(1), digit(2), hex.size() == 4 ? digit(3) : 0xff);
        }
        if (ok && (hex.size() == 6 || hex.size() == 8)) {
            // Six digits get an ff alpha appended, so both lengths share the RRGGBBAA decoding:
            // #1a2b3c becomes 0x1a2b3cff.
            const uint rgba = hex.size() == 6 ? (number << 8) | 0xff : number;
            return QColor(int(rgba >> 24), int((rgba >> 16) & 0xff), int((rgba >> 8) & 0xff), int(rgba & 0xff));
        }
    } else {
        // Accepts rgb() and rgba(): three integer channels and an optional alpha written as a
        // decimal.
        static const QRegularExpression function(QStringLiteral(
            R"(^rgba?\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*(?:,\s*([0-9]*\.?[0-9]+)\s*)?\)$)"));
        const QRegularExpressionMatch match = function.match(css);
        if (match.hasMatch()) {
            const int r = match.captured(1).toInt(), g = match.captured(2).toInt(), b = match.captured(3).toInt();
            const double a = match.captured(4).isEmpty() ? 1.0 : match.captured(4).toDouble();
            // Channels above 255 or an alpha above 1 reject the text. Alpha is scaled to 0..255
            // and rounded, so 0.5 gives 128.
            if (r <= 255 && g <= 255 && b <= 255 && a <= 1.0)
                return QColor(r, g, b, int(std::lround(a * 255)));
        } else if (QColor::isValidColorName(css)) {
            return QColor::fromString(css);
        }
    }
    // Every form that does not match ends here, including hex of the wrong length and channels out
    // of range.
    setError(error, QStringLiteral("not a CSS colour: %1").arg(text));
    return std::nullopt;
}

bool registerRecordSerializer(QMetaType type, RecordSerializer serializer)
{
    // A second registration of the same type replaces the first.
    recordSerializers().insert(type.id(), serializer);
    // The result is always true, so the call can initialise a static constant such as
    // kSerializerRegistered.
    return true;
}

std::optional<QString> serializeParam(const QVariant &value, ParamType type, bool isList)
{
    // A missing or null value gives no text at all, not an error.
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr)
        return std::nullopt;
    if (isList) {
        // Anything that converts to a QVariantList counts as a list.
        if (!value.canConvert<QVariantList>()) {
            qWarning().noquote() << QStringLiteral("Error serializing parameter: expected a list, got ") + typeNameOf(value);
            return std::nullopt;
        }
        QStringList texts;
        for (const QVariant &element : value.toList()) {
            // Elements that fail are dropped, so the array can be shorter than the input. Each
            // failure is still logged by the recursive call.
            if (const auto text = serializeParam(element, type, false))
                texts.append(*text);
        }
        return jsonArrayOfTexts(texts);
    }
    QString error;
    const auto text = serializeOne(value, type, &error);
    // The error is logged, not returned; callers see only that the text is missing.
    if (!error.isEmpty())
        qWarning().noquote() << QStringLiteral("Error serializing parameter: ") + error;
    return text;
}

QVariant deserializeParam(const std::optional<QString> &text, ParamType type, bool isList,
                          const StructBuilder &structBuilder, QMetaType enumType)
{
    // No text means no value.
    if (!text)
        return {};
    QString error;
    if (isList) {
        const auto json = parseJsonText(*text, &error);
        if (!json) {
            qWarning().noquote() << QStringLiteral("Error deserializing parameter: ") + error;
            return {};
        }
        // A value that is not an array, or an empty array, gives an invalid QVariant rather than
        // an empty list.
        if (!json->isArray() || json->toArray().isEmpty())
            return {};
        QVariantList values;
        for (const QJsonValue &element : json->toArray()) {
            // Only string elements are read, matching the quoted texts that serializeParam writes.
            // Other elements are skipped without a message, and elements that fail to decode are
            // dropped.
            if (!element.isString())
                continue;
            const QVariant value = deserializeParam(element.toString(), type, false, structBuilder, enumType);
            if (value.isValid())
                values.append(value);
        }
        return values;
    }
    const QVariant value = deserializeOne(*text, type, structBuilder, enumType, &error);
    if (!error.isEmpty())
        qWarning().noquote() << QStringLiteral("Error deserializing parameter: ") + error;
    return value;
}

// Keeps the given order and leaves out every field that has no value, so no null reaches the
// output.
OrderedJsonFields withoutNulls(const OptionalTextFields &fields)
{
    OrderedJsonFields out;
    for (const auto &[key, value] : fields) {
        if (value)
            out.append({key, QJsonValue(*value)});
    }
    return out;
}

namespace qv_detail {
// Absent or null gives Absent, and an object is used directly. A string is parsed as the record's
// JSON text.
StructValue decodeStructValue(const QJsonValue &value, QJsonObject *object, QString *error)
{
    if (value.isUndefined() || value.isNull())
        return StructValue::Absent;
    if (value.isObject()) {
        *object = value.toObject();
        return StructValue::Object;
    }
    if (!value.isString()) {
        setError(error, QStringLiteral("expected a record object or its text"));
        // The caller sees a TypeError only for a value that is neither an object nor a string.
        return StructValue::TypeError;
    }
    QString reason;
    const auto json = parseJsonText(value.toString(), &reason);
    // The text null counts as an object and becomes an empty one.
    if (json && (json->isObject() || json->isNull())) {
        *object = json->toObject();
        return StructValue::Object;
    }
    // Text that parses but is not an object gets its own reason, while text that does not parse
    // keeps the parser's reason. Either way the reason is logged and the result is Absent, not an
    // error.
    if (json)
        reason = QStringLiteral("expected a JSON object, got %1").arg(value.toString().left(80));
    qWarning().noquote() << QStringLiteral("Error deserializing parameter: ") + reason;
    return StructValue::Absent;
}

// Accepts an array or a string that holds one. Anything else, including text that does not parse,
// gives Absent with no reason.
StructList decodeStructList(const QJsonValue &value, QJsonArray *array)
{
    QJsonValue list = value;
    if (value.isString()) {
        const auto json = parseJsonText(value.toString(), nullptr);
        if (!json)
            return StructList::Absent;
        list = *json;
    }
    if (!list.isArray())
        return StructList::Absent;
    *array = list.toArray();
    return StructList::Array;
}
} // namespace qv_detail
