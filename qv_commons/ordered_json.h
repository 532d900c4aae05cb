#pragma once
// JSON text whose object keys keep the order they were given in. QJsonObject
// sorts its keys, but stored records and the sync marker fix their key order.
#include <QJsonValue>
#include <QList>
#include <QString>
#include <utility>

using OrderedJsonFields = QList<std::pair<QString, QJsonValue>>;

// A JSON string literal (with quotes). Every control character U+0000..U+001F
// is escaped, so the result is always valid JSON.
QString jsonQuote(const QString &text);
// The same without the surrounding quotes, for filling text templates.
QString jsonEscape(const QString &text);

// Compact JSON object text of the fields, in their order. Nested objects and
// arrays in the values are written by Qt (their own key order is not kept).
QString writeOrderedJsonObject(const OrderedJsonFields &fields);
// The same, indented by two blanks per level, for files people read.
QString writeOrderedJsonObjectIndented(const OrderedJsonFields &fields);
