/*
 * Implements the per-type steps that the record templates run for each field: checking and
 * converting a backend QVariant, parsing a stored JSON string, producing stored text, and hashing.
 * The backend readers are strict about type and fail with a reason. The stored readers here fail
 * only when a value is not a JSON string, and leave the field unset when its text won't parse. The
 * hashes follow the equality rules in record_fields.h, so equal records hash alike.
 */
#include "launcher/backend/schema/structs/record_fields.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace records {

namespace {
// Gives the value's text and its Qt type name for error messages, e.g. "7777.5 (double)".
QString describe(const QVariant &value)
{
    return QStringLiteral("%1 (%2)").arg(value.toString(), QString::fromLatin1(value.metaType().name()));
}

// Null and undefined also fall through to "a string", but the record templates skip those values
// before any check.
QString describe(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    default:
        return QStringLiteral("a string");
    }
}

// Any of these types counts as a number for double fields; bools and strings do not.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// error may be null, in which case the reason is dropped.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

bool requireString(const QJsonValue &value, QString *error)
{
    if (value.isString())
        return true;
    setError(error, QStringLiteral("expected a string, got %1").arg(describe(value)));
    return false;
}
} // namespace

// A missing JSON key gives an invalid QVariant, and JSON null gives one of type Nullptr. Both
// leave the field unset rather than failing.
bool isAbsentValue(const QVariant &value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

bool readBackendValue(const QVariant &value, std::optional<QString> &out, QString *error)
{
    // Only a QString is accepted: a number such as 5 fails instead of being turned into "5".
    if (value.typeId() != QMetaType::QString) {
        setError(error, QStringLiteral("expected a text, got %1").arg(describe(value)));
        return false;
    }
    out = value.toString();
    return true;
}

bool readBackendValue(const QVariant &value, std::optional<qint64> &out, QString *error)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        out = value.toLongLong();
        return true;
    case QMetaType::ULongLong:
        // A value of 2^63 or more fails, e.g. 9223372036854775808 gives "expected an integer".
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max())) {
            out = qint64(value.toULongLong());
            return true;
        }
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        // A whole real (7777.0) is that integer; the bounds keep the
        // conversion defined for numbers beyond 64 bits.
        const double d = value.toDouble();
        // -2^63 is exactly representable and 2^63 is excluded, so the largest double accepted,
        // 2^63 - 1024, still fits in a qint64.
        if (std::isfinite(d) && std::floor(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
            out = qint64(d);
            return true;
        }
        break;
    }
    default:
        break;
    }
    setError(error, QStringLiteral("expected an integer, got %1").arg(describe(value)));
    return false;
}

bool readBackendValue(const QVariant &value, std::optional<bool> &out, QString *error)
{
    // 1 and the text "true" are rejected; only a real boolean passes.
    if (value.typeId() != QMetaType::Bool) {
        setError(error, QStringLiteral("expected a boolean, got %1").arg(describe(value)));
        return false;
    }
    out = value.toBool();
    return true;
}

bool readBackendValue(const QVariant &value, std::optional<double> &out, QString *error)
{
    if (!isNumber(value)) {
        setError(error, QStringLiteral("expected a number, got %1").arg(describe(value)));
        return false;
    }
    out = value.toDouble();
    return true;
}

bool readBackendValue(const QVariant &value, std::optional<QDateTime> &out, QString *error)
{
    // Only a QVariant already holding a QDateTime passes, such as the one mapValue puts into toMap
    // output. A date given as text is rejected.
    if (value.typeId() != QMetaType::QDateTime) {
        setError(error, QStringLiteral("expected a date-time, got %1").arg(describe(value)));
        return false;
    }
    out = value.toDateTime();
    return true;
}

bool readStoredValue(const QJsonValue &value, std::optional<QString> &out, QString *error)
{
    if (!requireString(value, error))
        return false;
    out = value.toString();
    return true;
}

bool readStoredValue(const QJsonValue &value, std::optional<qint64> &out, QString *error)
{
    if (!requireString(value, error))
        return false;
    bool ok = false;
    // A parse failure, e.g. "12x" or "", leaves out unset and still returns true.
    const qint64 number = value.toString().toLongLong(&ok);
    if (ok)
        out = number;
    return true;
}

bool readStoredValue(const QJsonValue &value, std::optional<bool> &out, QString *error)
{
    if (!requireString(value, error))
        return false;
    // Only an exact "true" gives true; "TRUE", "1" or "" give false, not an unset field.
    out = value.toString() == QLatin1String("true");
    return true;
}

bool readStoredValue(const QJsonValue &value, std::optional<double> &out, QString *error)
{
    if (!requireString(value, error))
        return false;
    const QVariant number = deserializeParam(value.toString(), ParamType::Double);
    if (number.isValid())
        out = number.toDouble();
    return true;
}

bool readStoredValue(const QJsonValue &value, std::optional<QDateTime> &out, QString *error)
{
    if (!requireString(value, error))
        return false;
    const QVariant time = deserializeParam(value.toString(), ParamType::DateTime);
    if (time.isValid())
        out = time.toDateTime();
    return true;
}

bool readStoredValue(const QJsonValue &value, std::optional<QList<qint64>> &out, QString *error)
{
    if (!requireString(value, error))
        return false;
    // The final true asks for a list, and each element is then read as a 64-bit integer.
    const QVariant list = deserializeParam(value.toString(), ParamType::Int, true);
    if (list.isValid()) {
        QList<qint64> numbers;
        for (const QVariant &element : list.toList())
            numbers.append(element.toLongLong());
        out = numbers;
    }
    return true;
}

QString storedText(const QString &value)
{
    return value;
}

QString storedText(qint64 value)
{
    return QString::number(value);
}

QString storedText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString storedText(double value)
{
    return formatDouble(value);
}

QString storedText(const QDateTime &value)
{
    return dateTimeToString(value);
}

// The list {1, 2} becomes the elements "1" and "2", each passed through jsonQuote and bracketed by
// storedTextList.
QString storedText(const QList<qint64> &value)
{
    QStringList elements;
    for (qint64 number : value)
        elements.append(QString::number(number));
    return storedTextList(elements);
}

QString storedText(const BaseStruct &value)
{
    return value.serialize();
}

QString storedTextList(const QStringList &elements)
{
    QStringList quoted;
    // Every element is quoted, whatever its content. An empty list gives "[]".
    for (const QString &element : elements)
        quoted.append(jsonQuote(element));
    return QLatin1Char('[') + quoted.join(QLatin1Char(',')) + QLatin1Char(']');
}

size_t hashValue(const QString &value, size_t seed)
{
    return qHash(value, seed);
}

size_t hashValue(qint64 value, size_t seed)
{
    return qHash(value, seed);
}

size_t hashValue(bool value, size_t seed)
{
    return qHash(value, seed);
}

size_t hashValue(double value, size_t seed)
{
    // 0.0 and -0.0 are equal, so they must hash alike.
    return qHash(value == 0.0 ? 0.0 : value, seed);
}

size_t hashValue(const std::optional<QDateTime> &value, size_t seed)
{
    // An absent value hashes as -1, matching equalValue, where absent equals only absent.
    // Otherwise the instant and the UTC flag are mixed, the same two things equalValue compares.
    if (!value)
        return qHash(-1, seed);
    return qHashMulti(seed, value->toMSecsSinceEpoch(), value->timeSpec() == Qt::UTC);
}

} // namespace records
