#include "knowledge_base_oijrvm/backend/schema/knowledge_item_struct.h"

#include "qv_commons/quorvin_util.h"

#include <QDebug>
#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <tuple>

namespace knowledge_base_oijrvm {

namespace {

using Text = std::optional<QString> KnowledgeItemStruct::*;
using Number = std::optional<qint64> KnowledgeItemStruct::*;

struct TextField
{
    const char *key;
    Text member;
};

const TextField kTextFields[] = {
    {"title", &KnowledgeItemStruct::titleValue},
    {"description", &KnowledgeItemStruct::descriptionValue},
    {"image_url", &KnowledgeItemStruct::imageUrlValue},
    {"page_link", &KnowledgeItemStruct::pageLinkValue},
    {"content_light", &KnowledgeItemStruct::contentLightValue},
    {"content_changed_at", &KnowledgeItemStruct::contentChangedAtValue},
    {"page_id", &KnowledgeItemStruct::pageIdValue},
    {"changed_at", &KnowledgeItemStruct::changedAtValue},
    {"content_dark", &KnowledgeItemStruct::contentDarkValue},
    {"created_at", &KnowledgeItemStruct::createdAtValue},
};

// Never inside a surrogate pair.
QString cutAt(QString text, int most)
{
    if (text.size() <= most)
        return text;
    if (most > 0 && text.at(most - 1).isHighSurrogate())
        --most;
    text.truncate(most);
    return text;
}

auto getterValues(const KnowledgeItemStruct &i)
{
    return std::make_tuple(i.id(), i.title(), i.description(), i.imageUrl(), i.pageLink(), i.parentId(),
                           i.contentLight(), i.contentChangedAt(), i.pageId(), i.changedAt(), i.contentDark(),
                           i.createdAt());
}

} // namespace

std::optional<KnowledgeItemStruct> KnowledgeItemStruct::fromMap(const QJsonObject &data, QString *error)
{
    KnowledgeItemStruct item;
    const auto readNumber = [&](const char *key, Number member) {
        const ConversionResult<qint64> value = castToType<qint64>(data.value(QLatin1String(key)));
        if (value.hasError()) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(QLatin1String(key), value.error);
            return false;
        }
        item.*member = value.value;
        return true;
    };
    if (!readNumber("id", &KnowledgeItemStruct::idValue) || !readNumber("parent_id", &KnowledgeItemStruct::parentIdValue))
        return std::nullopt;
    for (const TextField &field : kTextFields) {
        const ConversionResult<QString> value = castToType<QString>(data.value(QLatin1String(field.key)));
        if (value.hasError()) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(QLatin1String(field.key), value.error);
            return std::nullopt;
        }
        item.*field.member = value.value;
    }
    // A label shows a line or two; a megabyte title would only be held.
    if (item.titleValue)
        item.titleValue = cutAt(*item.titleValue, kTitleChars);
    if (item.descriptionValue)
        item.descriptionValue = cutAt(*item.descriptionValue, kDescriptionChars);
    return item;
}

std::optional<KnowledgeItemStruct> KnowledgeItemStruct::maybeFromMap(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    QString error;
    std::optional<KnowledgeItemStruct> item = fromMap(value.toObject(), &error);
    if (!item) {
        // Only the id: the rest is the backend's text and may be long.
        qWarning().noquote() << "Knowledge item dropped (id" << value.toObject().value(QLatin1String("id")).toVariant().toString()
                             << "):" << error;
    }
    return item;
}

std::optional<QList<KnowledgeItemStruct>> KnowledgeItemStruct::listFromAnswer(const std::optional<QJsonValue> &body,
                                                                              qsizetype most)
{
    if (!body || !body->isArray())
        return std::nullopt;
    const QJsonArray array = body->toArray();
    const qsizetype count = most < 0 ? array.size() : qMin(most, array.size());
    QList<KnowledgeItemStruct> items;
    items.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        if (std::optional<KnowledgeItemStruct> item = maybeFromMap(array.at(i)))
            items.append(*item);
    return items;
}

std::optional<QList<KnowledgeItemStruct>> KnowledgeItemStruct::listFromBody(const QByteArray &body, qsizetype most,
                                                                            qsizetype *total)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    qsizetype at = 0;
    while (at < body.size() && isSpace(body.at(at)))
        ++at;
    if (at >= body.size() || body.at(at) != '[')
        return std::nullopt;
    const qsizetype open = at++;
    // One walk over the bytes: strings skipped, brackets counted, elements
    // counted at the commas of the top level.
    qsizetype depth = 0, elements = 0, headEnd = -1, close = -1;
    bool inString = false, empty = true;
    for (; at < body.size() && close < 0; ++at) {
        const char c = body.at(at);
        if (inString) {
            if (c == '\\')
                ++at;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (!isSpace(c) && depth == 0 && c != ']')
            empty = false;
        switch (c) {
        case '"': inString = true; break;
        case '{':
        case '[': ++depth; break;
        case '}':
        case ']':
            if (depth == 0) {
                close = at;
                break;
            }
            --depth;
            break;
        case ',':
            if (depth == 0 && ++elements == most)
                headEnd = at;
            break;
        default: break;
        }
    }
    if (close < 0 || depth != 0)
        return std::nullopt;
    for (qsizetype rest = close + 1; rest < body.size(); ++rest)
        if (!isSpace(body.at(rest)))
            return std::nullopt;
    if (!empty)
        ++elements;
    if (total)
        *total = elements;
    // The head as a list of its own: "[" + the first `most` elements + "]".
    const qsizetype end = most == 0 ? open + 1 : headEnd < 0 || most < 0 ? close : headEnd;
    QByteArray head = body.mid(open, end - open);
    head.append(']');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(head, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return listFromAnswer(QJsonValue(document.array()), most);
}

OrderedJsonFields KnowledgeItemStruct::toMap() const
{
    OrderedJsonFields out;
    const auto addNumber = [&](const char *key, const std::optional<qint64> &value) {
        if (value)
            out.append({QString::fromLatin1(key), QJsonValue(*value)});
    };
    const auto addText = [&](const char *key, const std::optional<QString> &value) {
        if (value)
            out.append({QString::fromLatin1(key), QJsonValue(*value)});
    };
    addNumber("id", idValue);
    addText("title", titleValue);
    addText("description", descriptionValue);
    addText("image_url", imageUrlValue);
    addText("page_link", pageLinkValue);
    addNumber("parent_id", parentIdValue);
    addText("content_light", contentLightValue);
    addText("content_changed_at", contentChangedAtValue);
    addText("page_id", pageIdValue);
    addText("changed_at", changedAtValue);
    addText("content_dark", contentDarkValue);
    addText("created_at", createdAtValue);
    return out;
}

QString KnowledgeItemStruct::toString() const
{
    return QStringLiteral("KnowledgeItemStruct(") + writeOrderedJsonObject(toMap()) + QLatin1Char(')');
}

bool KnowledgeItemStruct::operator==(const KnowledgeItemStruct &other) const
{
    return getterValues(*this) == getterValues(other);
}

size_t qHash(const KnowledgeItemStruct &item, size_t seed)
{
    const auto v = getterValues(item);
    return std::apply([seed](const auto &...values) { return qHashMulti(seed, values...); }, v);
}

} // namespace knowledge_base_oijrvm
