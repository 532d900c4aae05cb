/*
 * A record's fieldTable returns a tuple of RecordField entries, and forEachField visits them in
 * order with a generic lambda, so each operation picks, per field, the overload for that member's
 * std::optional type. Reading uses readBackendValue or readStoredValue, writing uses mapValue or
 * storedText, and equal and hash use equalValue and hashValue. All of these treat an absent value
 * as its default, except for date-times.
 */
#pragma once
// Field tables behind the record classes: each record lists its fields once as
// (key, member) pairs, and these templates derive the readers, writers,
// equality, hash and text form from that list. Included by record sources only.
#include "launcher/backend/schema/structs/base_struct.h"
#include "launcher/backend/schema/util/serialization_util.h"
#include <QJsonValue>
#include <tuple>
#include <type_traits>

template<class R, class V>
struct RecordField
{
    const char *key;
    std::optional<V> R::*member;
};

// Deduces R and V from the member pointer, so every listed member must be a std::optional of a
// type these overloads handle.
template<class R, class V>
constexpr RecordField<R, V> recordField(const char *key, std::optional<V> R::*member)
{
    return {key, member};
}

namespace records {

template<class T>
constexpr bool isRecord = std::is_base_of_v<BaseStruct, T>;

template<class Table, class F>
void forEachField(const Table &table, F &&f)
{
    // The comma fold calls f on the fields strictly left to right, which fixes the output key
    // order and the order in which the hash mixes fields.
    std::apply([&](const auto &...field) { (f(field), ...); }, table);
}

// --- reading backend values (JSON values, or what toMap() holds) ----------
bool isAbsentValue(const QVariant &value);
bool readBackendValue(const QVariant &value, std::optional<QString> &out, QString *error);
bool readBackendValue(const QVariant &value, std::optional<qint64> &out, QString *error);
bool readBackendValue(const QVariant &value, std::optional<bool> &out, QString *error);
bool readBackendValue(const QVariant &value, std::optional<double> &out, QString *error);
bool readBackendValue(const QVariant &value, std::optional<QDateTime> &out, QString *error);

// --- reading stored values (every value a JSON string) --------------------
bool readStoredValue(const QJsonValue &value, std::optional<QString> &out, QString *error);
bool readStoredValue(const QJsonValue &value, std::optional<qint64> &out, QString *error);
bool readStoredValue(const QJsonValue &value, std::optional<bool> &out, QString *error);
bool readStoredValue(const QJsonValue &value, std::optional<double> &out, QString *error);
bool readStoredValue(const QJsonValue &value, std::optional<QDateTime> &out, QString *error);
bool readStoredValue(const QJsonValue &value, std::optional<QList<qint64>> &out, QString *error);

template<class R>
    requires isRecord<R>
bool readStoredValue(const QJsonValue &value, std::optional<R> &out, QString *error)
{
    // Parsing the nested string is left to deserializeStructParam, which receives
    // fromSerializableMap to build each record.
    return deserializeStructParam<R>(value, ParamType::DataStruct, &R::fromSerializableMap, &out, error);
}

template<class R>
    requires isRecord<R>
bool readStoredValue(const QJsonValue &value, std::optional<QList<R>> &out, QString *error)
{
    return deserializeStructParam<R>(value, ParamType::DataStruct, &R::fromSerializableMap, &out, error);
}

// --- writing --------------------------------------------------------------
QString storedText(const QString &value);
QString storedText(qint64 value);
QString storedText(bool value);
QString storedText(double value);
QString storedText(const QDateTime &value);
QString storedText(const QList<qint64> &value);
QString storedText(const BaseStruct &value);
QString storedTextList(const QStringList &elements);

// A list of records is written the same way as a list of integers: each element's serialize() text
// is quoted and the results are bracketed.
template<class R>
    requires isRecord<R>
QString storedText(const QList<R> &value)
{
    QStringList elements;
    for (const R &element : value)
        elements.append(element.serialize());
    return storedTextList(elements);
}

// A record becomes the QVariant of its own RecordMap. Any container other than QString, which also
// has value_type, becomes a QVariantList, recursively. So a QList<LinkStruct> becomes a list of
// RecordMaps.
template<class V>
QVariant mapValue(const V &value)
{
    if constexpr (isRecord<V>) {
        return QVariant::fromValue(value.toMap());
    } else if constexpr (requires { typename V::value_type; } && !std::is_same_v<V, QString>) {
        QVariantList list;
        for (const auto &element : value)
            list.append(mapValue(element));
        return list;
    } else {
        return QVariant::fromValue(value);
    }
}

// --- equality and hash of getter values -----------------------------------
inline bool equalValue(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    // Unlike the generic rule, absent differs from a null QDateTime here. The same instant given
    // once as UTC and once with a non-UTC spec compares unequal.
    if (!a || !b)
        return !a && !b;
    return *a == *b && (a->timeSpec() == Qt::UTC) == (b->timeSpec() == Qt::UTC);
}

// Absent equals the default: an unset QString equals "", an unset qint64 equals 0, and an unset
// list equals an empty one.
template<class V>
bool equalValue(const std::optional<V> &a, const std::optional<V> &b)
{
    return a.value_or(V{}) == b.value_or(V{});
}

size_t hashValue(const QString &value, size_t seed);
size_t hashValue(qint64 value, size_t seed);
size_t hashValue(bool value, size_t seed);
size_t hashValue(double value, size_t seed);
size_t hashValue(const std::optional<QDateTime> &value, size_t seed);

template<class R>
    requires isRecord<R>
size_t hashValue(const R &value, size_t seed)
{
    return qHash(value, seed);
}

template<class V>
size_t hashValue(const QList<V> &value, size_t seed)
{
    for (const V &element : value)
        seed = hashValue(element, seed);
    return hashValue(qint64(value.size()), seed);
}

// Uses the same value_or default as equalValue, so an absent field and its default hash alike, as
// qHash needs for equal records.
template<class V>
size_t hashValue(const std::optional<V> &value, size_t seed)
{
    return hashValue(value.value_or(V{}), seed);
}

// --- the record operations --------------------------------------------------
template<class R, class Lookup>
std::optional<R> readBackendFields(const Lookup &lookup, QString *error)
{
    R record;
    bool ok = true;
    forEachField(R::fieldTable(), [&](const auto &field) {
        // After the first failure the remaining fields are skipped, so error names only the first
        // bad key.
        if (!ok)
            return;
        const QVariant value = lookup(QString::fromLatin1(field.key));
        if (isAbsentValue(value))
            return;
        QString reason;
        ok = readBackendValue(value, record.*(field.member), &reason);
        // The message reads "key": reason, e.g. "state": expected an integer, got on (QString).
        if (!ok && error)
            *error = QStringLiteral("\"%1\": %2").arg(QString::fromLatin1(field.key), reason);
    });
    if (!ok)
        return std::nullopt;
    return record;
}

template<class R>
std::optional<R> fromMap(const QJsonObject &map, QString *error)
{
    // A JSON number may arrive as a double or as a 64-bit integer QVariant, which is why the
    // qint64 reader accepts both forms.
    return readBackendFields<R>([&](const QString &key) { return map.value(key).toVariant(); }, error);
}

template<class R>
std::optional<R> fromMap(const RecordMap &map, QString *error)
{
    return readBackendFields<R>([&](const QString &key) { return recordMapValue(map, key); }, error);
}

template<class R>
std::optional<R> maybeFromMap(const QJsonValue &value, QString *error)
{
    // Non-objects, including null and arrays, give nullopt and leave error untouched.
    if (!value.isObject())
        return std::nullopt;
    return fromMap<R>(value.toObject(), error);
}

template<class R>
std::optional<R> fromSerializableMap(const QJsonObject &map, QString *error)
{
    R record;
    bool ok = true;
    forEachField(R::fieldTable(), [&](const auto &field) {
        if (!ok)
            return;
        const QJsonValue value = map.value(QLatin1String(field.key));
        // Missing and null keys leave the field unset; any other value goes through
        // readStoredValue.
        if (value.isUndefined() || value.isNull())
            return;
        QString reason;
        ok = readStoredValue(value, record.*(field.member), &reason);
        if (!ok && error)
            *error = QStringLiteral("\"%1\": %2").arg(QString::fromLatin1(field.key), reason);
    });
    if (!ok)
        return std::nullopt;
    return record;
}

template<class R>
RecordMap toMap(const R &record)
{
    RecordMap map;
    forEachField(R::fieldTable(), [&](const auto &field) {
        // Unset fields are left out entirely, so fromMap on the result gives them back unset.
        if (const auto &value = record.*(field.member))
            map.append({QString::fromLatin1(field.key), mapValue(*value)});
    });
    return map;
}

template<class R>
OrderedJsonFields toSerializableMap(const R &record)
{
    OrderedJsonFields fields;
    forEachField(R::fieldTable(), [&](const auto &field) {
        // Every value written is a JSON string, the only form readStoredValue accepts.
        if (const auto &value = record.*(field.member))
            fields.append({QString::fromLatin1(field.key), QJsonValue(storedText(*value))});
    });
    return fields;
}

template<class R>
bool equal(const R &a, const R &b)
{
    bool same = true;
    forEachField(R::fieldTable(), [&](const auto &field) {
        same = same && equalValue(a.*(field.member), b.*(field.member));
    });
    return same;
}

template<class R>
size_t hash(const R &record, size_t seed)
{
    // Each field's hash becomes the seed for the next, in table order.
    forEachField(R::fieldTable(), [&](const auto &field) { seed = hashValue(record.*(field.member), seed); });
    return seed;
}

template<class R>
QString toString(const R &record, const char *className)
{
    return QString::fromLatin1(className) + QLatin1Char('(') + recordMapToString(record.toMap()) + QLatin1Char(')');
}

} // namespace records
