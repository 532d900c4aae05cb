/*
 * Turns RecordMap values into JSON and into diagnostic text. Both helpers recurse the same way. A
 * nested RecordMap held in a QVariant goes back through toJsonObject or recordMapToString, and a
 * list is converted element by element. A date-time becomes ISO text with milliseconds.
 */
#include "launcher/backend/schema/structs/base_struct.h"
#include "launcher/backend/schema/util/serialization_util.h"
#include <QJsonArray>

namespace {
QJsonValue toJsonValue(const QVariant &value)
{
    // A QVariant holding a RecordMap has its own type id, which no switch case matches, so it is
    // checked first.
    if (value.metaType() == QMetaType::fromType<RecordMap>())
        return toJsonObject(value.value<RecordMap>());
    switch (value.typeId()) {
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant &element : value.toList())
            array.append(toJsonValue(element));
        return array;
    }
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    default:
        return QJsonValue::fromVariant(value);
    }
}

QString valueText(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<RecordMap>())
        return recordMapToString(value.value<RecordMap>());
    switch (value.typeId()) {
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant &element : value.toList())
            parts.append(valueText(element));
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // Doubles go through formatDouble, and bools are written as true or false.
    case QMetaType::Double:
        return formatDouble(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    default:
        return value.toString();
    }
}
} // namespace

QJsonObject toJsonObject(const RecordMap &map)
{
    QJsonObject object;
    for (const auto &[key, value] : map)
        object.insert(key, toJsonValue(value));
    return object;
}

QString recordMapToString(const RecordMap &map)
{
    QStringList parts;
    for (const auto &[key, value] : map)
        parts.append(key + QStringLiteral(": ") + valueText(value));
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QVariant recordMapValue(const RecordMap &map, const QString &key)
{
    // This is a linear search, so for a duplicate key the first entry wins; a missing key gives an
    // invalid QVariant.
    for (const auto &[name, value] : map) {
        if (name == key)
            return value;
    }
    return {};
}
