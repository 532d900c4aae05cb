/*
 * Writes JSON text by hand so that an object's keys come out in the order of the given list, while
 * Qt's own writer handles nested objects, arrays and scalars. jsonEscape feeds jsonQuote, which
 * quotes both keys and string values. valueText turns one value into text, and the two object
 * writers join the key and value pairs either compactly or indented.
 */
#include "qv_commons/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString jsonEscape(const QString &text)
{
    QString out;
    // The eight spare characters leave room for a few escapes before the string has to grow.
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (u < 0x20)
                out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString jsonQuote(const QString &text)
{
    return QLatin1Char('"') + jsonEscape(text) + QLatin1Char('"');
}

static QString valueText(const QJsonValue &value, bool indented)
{
    const auto format = indented ? QJsonDocument::Indented : QJsonDocument::Compact;
    switch (value.type()) {
    case QJsonValue::String:
        return jsonQuote(value.toString());
    case QJsonValue::Object:
        // trimmed() drops the line break that Qt puts after indented output, so the value can be
        // spliced into the enclosing line.
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(format)).trimmed();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(format)).trimmed();
    default: {
        // Let Qt format scalars (numbers, booleans, null) by wrapping them.
        const QString wrapped =
            QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
        // Strips the array's brackets: true is written as [true], which leaves true.
        return wrapped.mid(1, wrapped.size() - 2);
    }
    }
}

QString writeOrderedJsonObject(const OrderedJsonFields &fields)
{
    QString out = QStringLiteral("{");
    bool first = true;
    for (const auto &[key, value] : fields) {
        if (!first)
            out += QLatin1Char(',');
        first = false;
        out += jsonQuote(key) + QLatin1Char(':') + valueText(value, false);
    }
    return out + QLatin1Char('}');
}

QString writeOrderedJsonObjectIndented(const OrderedJsonFields &fields)
{
    // Without this case the loop would write nothing, and the result would be an opening brace, a
    // line break and a closing brace.
    if (fields.isEmpty())
        return QStringLiteral("{}");
    QString out = QStringLiteral("{\n");
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QString value = valueText(fields[i].second, true);
        // Indents every inner line of a nested object or array by one more level, so its closing
        // bracket lines up under its key.
        value.replace(QLatin1Char('\n'), QLatin1String("\n  "));
        out += QLatin1String("  ") + jsonQuote(fields[i].first) + QLatin1String(": ") + value;
        out += i + 1 < fields.size() ? QLatin1String(",\n") : QLatin1String("\n");
    }
    return out + QLatin1Char('}');
}
