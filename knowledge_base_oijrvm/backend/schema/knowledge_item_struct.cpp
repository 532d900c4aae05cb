#include "knowledge_base_oijrvm/backend/schema/knowledge_item_struct.h"

#include "qv_commons/quorvin_util.h"

#include <QDebug>
#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <simdjson.h>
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

// A list of items is two levels deep; an item's own values may nest a little.
constexpr size_t kListDepth = 64;

// On demand, a value left unread is only skipped over: each one is read to
// its end, so that what is broken inside it fails the walk. `depth` counts
// the containers around it; past kListDepth the walk stops, not the stack.
simdjson::error_code consumeValue(simdjson::ondemand::value value, size_t depth)
{
    using namespace simdjson;
    if (depth >= kListDepth)
        return DEPTH_ERROR;
    ondemand::json_type type;
    if (const error_code code = value.type().get(type))
        return code;
    switch (type) {
    case ondemand::json_type::object: {
        ondemand::object object;
        if (const error_code code = value.get_object().get(object))
            return code;
        for (auto field : object) {
            std::string_view key;
            ondemand::value inner;
            error_code code = field.unescaped_key().get(key);
            if (code || (code = field.value().get(inner)) || (code = consumeValue(inner, depth + 1)))
                return code;
        }
        return SUCCESS;
    }
    case ondemand::json_type::array: {
        ondemand::array array;
        if (const error_code code = value.get_array().get(array))
            return code;
        for (auto element : array) {
            ondemand::value inner;
            error_code code = element.get(inner);
            if (code || (code = consumeValue(inner, depth + 1)))
                return code;
        }
        return SUCCESS;
    }
    case ondemand::json_type::string: {
        std::string_view text;
        return value.get_string().get(text);
    }
    case ondemand::json_type::number: {
        double number;
        return value.get_double().get(number);
    }
    case ondemand::json_type::boolean: {
        bool flag;
        return value.get_bool().get(flag);
    }
    case ondemand::json_type::null: {
        bool null = false;
        const error_code code = value.is_null().get(null);
        return code ? code : null ? SUCCESS : N_ATOM_ERROR;
    }
    }
    return TAPE_ERROR;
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

std::optional<QList<KnowledgeItemStruct>> KnowledgeItemStruct::listFromBody(QByteArray body, qsizetype most,
                                                                            qsizetype *total, QString *error)
{
    using namespace simdjson;
    const auto fail = [error](const QString &why) -> std::optional<QList<KnowledgeItemStruct>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const auto invalid = [&fail](error_code code) {
        return fail(QStringLiteral("The knowledge list is no valid JSON: %1").arg(QLatin1String(error_message(code))));
    };
    const qsizetype size = body.size();
    // The parser reads in blocks past the end; a body moved in with room to spare is not copied.
    body.reserve(size + SIMDJSON_PADDING);
    ondemand::parser parser;
    if (const error_code code = parser.allocate(size_t(size), kListDepth))
        return invalid(code);
    ondemand::document document;
    if (const error_code code = parser.iterate(body.constData(), size_t(size), size_t(body.capacity())).get(document))
        return invalid(code);
    ondemand::json_type type;
    if (const error_code code = document.type().get(type))
        return invalid(code);
    if (type != ondemand::json_type::array)
        return fail(QStringLiteral("The knowledge list is no JSON array"));
    ondemand::array array;
    if (const error_code code = document.get_array().get(array))
        return invalid(code);

    QList<KnowledgeItemStruct> items;
    qsizetype count = 0;
    for (auto element : array) {
        ondemand::value value;
        ondemand::json_type kind = ondemand::json_type::null;
        error_code code = element.get(value);
        if (!code)
            code = value.type().get(kind);
        if (!code && (most < 0 || count < most) && kind == ondemand::json_type::object) {
            // A shown element: its own text read as the record reads any object.
            ondemand::object object;
            std::string_view raw;
            code = value.get_object().get(object);
            if (!code)
                code = object.raw_json().get(raw);
            if (!code) {
                const QJsonDocument read =
                    QJsonDocument::fromJson(QByteArray::fromRawData(raw.data(), qsizetype(raw.size())));
                if (!read.isObject())
                    return fail(QStringLiteral("The knowledge list is no valid JSON: element %1 is broken").arg(count + 1));
                if (std::optional<KnowledgeItemStruct> item = maybeFromMap(read.object()))
                    items.append(*item);
            }
        } else if (!code) {
            code = consumeValue(value, 1);
        }
        if (code)
            return invalid(code);
        ++count;
    }
    // With the array walked, the document's text runs from its start to the next token: the end, or what follows.
    std::string_view walked;
    if (const error_code code = document.raw_json().get(walked))
        return invalid(code);
    if (qsizetype(walked.data() - body.constData() + walked.size()) != size)
        return fail(QStringLiteral("The knowledge list holds more after its end"));
    if (total)
        *total = count;
    return items;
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
