#include "launcher/custom_code/device_agent_server/agent_protocol.h"

#include "qv_commons/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QVariant>
#include <cmath>

namespace agent_protocol {

namespace {

bool isInteger(const QJsonValue &value)
{
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

// A whole finite number below 1e21 gets one decimal (3 gives "3.0"); anything else gets the
// shortest form that reads back the same value, e.g. "2.5".
QString realText(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e21)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// -2^63 and 2^63 are exact doubles; anything from 2^63 on does not fit.
std::optional<qint64> truncatedInRange(double value)
{
    // 3.9 gives 3, -3.9 gives -3, and -2^63 is kept. 2^63 or more, NaN and infinities give no
    // value.
    if (!std::isfinite(value) || value < -9223372036854775808.0 || value >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(std::trunc(value));
}

std::optional<QString> requestIdToSend(const std::optional<QString> &requestId)
{
    // A blank or whitespace-only id is left out; any other id is sent as given, untrimmed.
    if (requestId && !requestId->trimmed().isEmpty())
        return requestId;
    return std::nullopt;
}

// The fields are taken by value, so appending requestId never changes the caller's list; requestId
// always comes last.
QString envelopeFields(OrderedJsonFields fields, const std::optional<QString> &requestId)
{
    if (const auto id = requestIdToSend(requestId))
        fields.append({QStringLiteral("requestId"), *id});
    return writeOrderedJsonObject(fields);
}

} // namespace

// Null and undefined have no text; bools become "true" or "false", and objects and arrays become
// compact JSON.
std::optional<QString> textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return std::nullopt;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return isInteger(value) ? QString::number(value.toInteger()) : realText(value.toDouble());
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

// An integer is returned as is, a real is truncated, and text is trimmed and parsed: " 42 " gives
// 42, while "4.2", "true" and null give no value.
std::optional<qint64> toInt(const QJsonValue &value)
{
    if (isInteger(value))
        return value.toInteger();
    if (value.isDouble())
        return truncatedInRange(value.toDouble());
    const auto text = textForm(value);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 number = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// A JSON number is returned as is; text must parse to a finite number, so a parsed infinity or NaN
// is rejected.
std::optional<double> toDouble(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    const auto text = textForm(value);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double number = text->trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

// Anything but an object becomes an empty object, so lookups on it give undefined and the fields
// below are skipped.
QJsonObject asObject(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

DeviceInfoStruct deviceInfoFromPayload(const QJsonValue &payloadValue, const QString &agentId,
                                       const QDateTime &receivedAt)
{
    const QJsonObject payload = asObject(payloadValue);
    const QJsonObject device = asObject(payload.value(QLatin1String("device")));
    const QJsonObject battery = asObject(payload.value(QLatin1String("battery")));
    const QJsonObject memory = asObject(payload.value(QLatin1String("memory")));

    DeviceInfoStruct info;
    // Each setter runs only for a field that is present and converts; other fields keep
    // DeviceInfoStruct's defaults.
    if (const auto number = toInt(payload.value(QLatin1String("number"))))
        info.setNumber(*number);
    if (const auto app = textForm(payload.value(QLatin1String("active_app"))))
        info.setActiveApp(*app);
    if (const auto os = textForm(device.value(QLatin1String("osVersion"))))
        info.setOsVersion(*os);
    if (const auto firmware = textForm(device.value(QLatin1String("firmware"))))
        info.setFirmware(*firmware);

    // Empty parts keep their place, so "", "Quest 3", "" gives " Quest 3 ".
    auto part = [&device](const char *key) {
        return textForm(device.value(QLatin1String(key))).value_or(QString()).trimmed();
    };
    const QString title = QStringList{part("manufacturer"), part("model"), part("name")}.join(u' ');
    // The agent id is the title only when all three parts are blank; otherwise the joined text is
    // kept untrimmed.
    info.setTitle(title.trimmed().isEmpty() ? agentId : title);

    if (const auto level = toInt(battery.value(QLatin1String("levelPct"))))
        info.setBattery(*level);
    if (const auto temperature = toDouble(battery.value(QLatin1String("tempC"))))
        info.setTemperature(*temperature);

    const auto available = textForm(memory.value(QLatin1String("availableMb")));
    const auto total = textForm(memory.value(QLatin1String("totalMb")));
    // A missing side shows as "-": availableMb 512 with no totalMb gives "512/- MB". With both
    // missing, no memory is set.
    if (available || total) {
        info.setMemory(available.value_or(QStringLiteral("-")) + u'/' + total.value_or(QStringLiteral("-"))
                       + QStringLiteral(" MB"));
    }
    info.setLastUpdate(receivedAt);
    // hasData is set even when the payload was not an object and no field was filled.
    info.setHasData(true);
    return info;
}

QString envelope(const QString &type, const QString &payloadText,
                 const std::optional<QString> &requestId, qint64 timestampMs)
{
    // Drops the closing brace of type, schema, ts and any requestId, then appends the payload as
    // the last field. payloadText is inserted unchecked, so it must already be valid JSON.
    QString text = envelopeFields({{QStringLiteral("type"), type},
                                   {QStringLiteral("schema"), kSchema},
                                   {QStringLiteral("ts"), timestampMs}},
                                  requestId);
    // The payload goes last with its own key order kept.
    text.chop(1);
    return text + QStringLiteral(",\"payload\":") + payloadText + u'}';
}

QString error(const QString &code, const QString &message,
              const std::optional<QString> &requestId, qint64 timestampMs)
{
    // An error has no payload; its requestId, when sent, follows the message.
    return envelopeFields({{QStringLiteral("type"), QStringLiteral("error")},
                           {QStringLiteral("schema"), kSchema},
                           {QStringLiteral("ts"), timestampMs},
                           {QStringLiteral("code"), code},
                           {QStringLiteral("message"), message}},
                          requestId);
}

} // namespace agent_protocol
