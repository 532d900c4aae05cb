#pragma once
// One text form for route parameters and the values of stored records.
#include "launcher/backend/schema/enums/enums.h"
#include "launcher/backend/schema/util/format_double.h"
#include "launcher/backend/schema/util/lat_lng.h"
#include "launcher/backend/schema/util/qv_place.h"
#include "launcher/backend/schema/util/qv_uploaded_file.h"
#include "qv_commons/ordered_json.h"
#include <QColor>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <type_traits>

enum class ParamType {
    Int,
    Double,
    String,
    Bool,
    DateTime,
    DateTimeRange,
    LatLng,
    Color,
    QVPlace,
    QVUploadedFile,
    JSON,
    DataStruct,
    Enum,
};

// "int", "double", "String", ... as the kinds are named in texts.
QString paramTypeName(ParamType type);
// "ParamType.int".
QString toString(ParamType type);

struct DateTimeRange
{
    QDateTime start;
    QDateTime end;
    bool operator==(const DateTimeRange &other) const = default;
};

// "u" (UTC) or "l" (local) followed by the milliseconds since the epoch.
QString dateTimeToString(const QDateTime &value);
// The same from microseconds; a fractional millisecond is rounded down, also
// before 1970 (-1500 us gives -2 ms).
QString dateTimeToString(qint64 microsecondsSinceEpoch, bool isUtc);
// No value for an empty text or one that is not [u|l]<integer>; a number out
// of the date-time range also gives none, with the reason in *error.
std::optional<QDateTime> dateTimeFromString(const QString &text, QString *error = nullptr);
QString dateTimeRangeToString(const DateTimeRange &value);
std::optional<DateTimeRange> dateTimeRangeFromString(const QString &text, QString *error = nullptr);
// No value for a wrong number of parts; a part that is no real sets *error.
std::optional<LatLng> latLngFromString(const QString &text, QString *error = nullptr);
QString placeToString(const QVPlace &value);
std::optional<QVPlace> placeFromString(const QString &text, QString *error = nullptr);
// CSS hex: #rrggbb[aa], shortened to #rgb[a] when every channel repeats its digit.
QString colorToString(const QColor &value);
// Reads #rgb, #rgba, #rrggbb, #rrggbbaa, rgb()/rgba() and colour names.
std::optional<QColor> colorFromString(const QString &text, QString *error = nullptr);

// Makes a record from a stored JSON object; an invalid QVariant (and *error)
// when the object does not fit.
using StructBuilder = std::function<QVariant(const QJsonObject &, QString *error)>;

template<class T>
StructBuilder structBuilderFor()
{
    return [](const QJsonObject &object, QString *error) -> QVariant {
        const std::optional<T> record = T::fromSerializableMap(object, error);
        return record ? QVariant::fromValue(*record) : QVariant();
    };
}

// The text of `value` as kind `type`, or none (also for an invalid QVariant).
// A list is a QVariantList (or QStringList); elements giving none are dropped.
// DataStruct takes a QVariant holding one of the schema records; Enum one of
// the backend enums. Failures print "Error serializing parameter: ".
std::optional<QString> serializeParam(const QVariant &value, ParamType type, bool isList = false);

// Records give their own text form to serializeParam(DataStruct): each
// record's source registers its type, so this floor names no record.
using RecordSerializer = QString (*)(const QVariant &value);
bool registerRecordSerializer(QMetaType type, RecordSerializer serializer);
template<class Record>
bool registerRecordSerializer()
{
    return registerRecordSerializer(QMetaType::fromType<Record>(),
                                    [](const QVariant &value) { return value.value<Record>().serialize(); });
}

// The value of `text` as kind `type`, or an invalid QVariant for none. A list
// gives a QVariantList. DataStruct needs `structBuilder`, Enum `enumType`
// (one of the backend enums). Failures print "Error deserializing parameter: ".
QVariant deserializeParam(const std::optional<QString> &text, ParamType type, bool isList = false,
                          const StructBuilder &structBuilder = {}, QMetaType enumType = {});

namespace qv_detail {
template<class T>
StructBuilder builderIfRecord()
{
    if constexpr (requires(const QJsonObject &o, QString *e) { T::fromSerializableMap(o, e); })
        return structBuilderFor<T>();
    else
        return {};
}
} // namespace qv_detail

// Typed forms: deserializeParamAs<qint64>(text, ParamType::Int),
// deserializeParamAs<TicketState>(text, ParamType::Enum),
// deserializeParamAs<VersionStruct>(text, ParamType::DataStruct).
template<class T>
std::optional<T> deserializeParamAs(const std::optional<QString> &text, ParamType type)
{
    const QVariant value = deserializeParam(text, type, false, qv_detail::builderIfRecord<T>(),
                                            QMetaType::fromType<T>());
    if (!value.isValid() || !value.canConvert<T>())
        return std::nullopt;
    return value.value<T>();
}

template<class T>
std::optional<QList<T>> deserializeParamListAs(const std::optional<QString> &text, ParamType type)
{
    const QVariant value = deserializeParam(text, type, true, qv_detail::builderIfRecord<T>(),
                                            QMetaType::fromType<T>());
    if (!value.isValid())
        return std::nullopt;
    QList<T> list;
    for (const QVariant &element : value.toList()) {
        if (element.canConvert<T>())
            list.append(element.value<T>());
    }
    return list;
}

// Map of text to optional text -> the entries holding a value, in order.
using OptionalTextFields = QList<std::pair<QString, std::optional<QString>>>;
OrderedJsonFields withoutNulls(const OptionalTextFields &fields);

// Reading records out of stored values (a JSON object, or a text holding one).
// These return false on a type error, with its text in *error; *out stays
// absent where there is nothing to read. A text that is not JSON or not an
// object prints "Error deserializing parameter: " and gives absent.
namespace qv_detail {
enum class StructValue { Absent, Object, TypeError };
StructValue decodeStructValue(const QJsonValue &value, QJsonObject *object, QString *error);
enum class StructList { Absent, Array };
StructList decodeStructList(const QJsonValue &value, QJsonArray *array);
} // namespace qv_detail

template<class T>
using RecordBuilder = std::function<std::optional<T>(const QJsonObject &, QString *)>;

template<class T>
bool deserializeStructParam(const QJsonValue &value, ParamType type, const RecordBuilder<T> &structBuilder,
                            std::optional<T> *out, QString *error = nullptr)
{
    Q_UNUSED(type);
    *out = std::nullopt;
    QJsonObject object;
    switch (qv_detail::decodeStructValue(value, &object, error)) {
    case qv_detail::StructValue::Absent:
        return true;
    case qv_detail::StructValue::TypeError:
        return false;
    case qv_detail::StructValue::Object:
        break;
    }
    *out = structBuilder(object, error);
    return out->has_value();
}

template<class T>
bool deserializeStructParam(const QJsonValue &value, ParamType type, const RecordBuilder<T> &structBuilder,
                            std::optional<QList<T>> *out, QString *error = nullptr)
{
    *out = std::nullopt;
    QJsonArray array;
    if (qv_detail::decodeStructList(value, &array) == qv_detail::StructList::Absent)
        return true;
    QList<T> records;
    for (const QJsonValue &element : array) {
        std::optional<T> record;
        if (!deserializeStructParam<T>(element, type, structBuilder, &record, error))
            return false;
        if (!record) {
            // One undecodable element fails the whole list: the caller drops
            // the stored item rather than keep a shortened list.
            if (error && error->isEmpty())
                *error = QStringLiteral("list element is not a record");
            return false;
        }
        records.append(*record);
    }
    *out = records;
    return true;
}
