#pragma once
// The wire format between the launcher and the headset agents: JSON objects in
// text frames, reads of the agents' report payloads, and the envelopes and
// errors the launcher sends.
#include "launcher/backend/schema/structs/device_info_struct.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace agent_protocol {

constexpr int kSchema = 1;

// The text form of a JSON value: a string as it is, numbers in decimal (a real
// with a whole value keeps ".0"), true/false, objects and arrays as compact
// JSON. Missing and null give no value.
std::optional<QString> textForm(const QJsonValue &value);

// Integer rule: an integer as it is, another number truncated toward zero, a
// text read as a decimal integer; a value outside the 64-bit range, or one that
// does not read as an integer, gives no value.
std::optional<qint64> toInt(const QJsonValue &value);
// Real-number rule: a number as it is, a text read as a real; no value when it
// does not read as a finite number.
std::optional<double> toDouble(const QJsonValue &value);
// An object value, or the empty object for anything else.
QJsonObject asObject(const QJsonValue &value);

// The slot record of a "telemetry" or "status" payload. `agentId` is the title
// when the device names nothing. `receivedAt` becomes lastUpdate.
DeviceInfoStruct deviceInfoFromPayload(const QJsonValue &payload, const QString &agentId,
                                       const QDateTime &receivedAt);

// Envelope text: "type", "schema", "ts", "requestId" (only when not blank),
// "payload", in this order. `payloadText` is a JSON object text.
QString envelope(const QString &type, const QString &payloadText,
                 const std::optional<QString> &requestId, qint64 timestampMs);
QString error(const QString &code, const QString &message,
              const std::optional<QString> &requestId, qint64 timestampMs);

} // namespace agent_protocol
