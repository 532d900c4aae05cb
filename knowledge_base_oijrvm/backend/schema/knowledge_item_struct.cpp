#include "knowledge_base_oijrvm/backend/schema/knowledge_item_struct.h"

#include "qv_commons/quorvin_util.h"

#include <QDebug>
#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <simdjson.h>
#include <cstring>
#include <memory>
#include <new>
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
// How far before a window's cut a token the cut made wrong may start (a
// number cut after its point or its "e"): an error further in is the body's.
constexpr qsizetype kLongestCutToken = 4096;

// Where the walk unescapes the texts it only checks. The parser's own buffer
// keeps every text of the document, as much as the body again; this one is
// overwritten by each text, so only the longest is ever touched.
struct TextScratch
{
    const simdjson::ondemand::parser &parser;
    uint8_t *bytes;

    simdjson::error_code check(simdjson::ondemand::raw_json_string raw) const
    {
        uint8_t *at = bytes;
        std::string_view text;
        return parser.unescape(raw, at).get(text);
    }
};

// On demand, a value left unread is only skipped over: each one is read to
// its end, so that what is broken inside it fails the walk. `depth` counts
// the containers around it; past kListDepth the walk stops, not the stack.
simdjson::error_code consumeValue(simdjson::ondemand::value value, size_t depth, const TextScratch &scratch)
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
            ondemand::raw_json_string key;
            ondemand::value inner;
            error_code code = field.key().get(key);
            if (code || (code = scratch.check(key)) || (code = field.value().get(inner))
                || (code = consumeValue(inner, depth + 1, scratch)))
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
            if (code || (code = consumeValue(inner, depth + 1, scratch)))
                return code;
        }
        return SUCCESS;
    }
    case ondemand::json_type::string: {
        ondemand::raw_json_string text;
        const error_code code = value.get_raw_json_string().get(text);
        return code ? code : scratch.check(text);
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

std::atomic<qsizetype> KnowledgeItemStruct::s_windowBytes{KnowledgeItemStruct::kWindowBytes};

void KnowledgeItemStruct::setWindowForTesting(qsizetype bytes)
{
    s_windowBytes = bytes > 0 ? bytes : kWindowBytes;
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
    // The parser reads in blocks past the end; a body with room to spare is
    // not copied (a reserve would copy one still shared, even with the room).
    if (size_t(body.capacity()) < size_t(size) + SIMDJSON_PADDING)
        body.reserve(size + qsizetype(SIMDJSON_PADDING));
    const qsizetype window = s_windowBytes;

    // The parser's index takes up to four bytes a byte of what it reads (a
    // body of bare commas or empty arrays), so a big body is read in windows:
    // each starts at an element, as "[" and the body from there, cut where
    // the window ends and closed with "]". What a window reads to its end is
    // taken only once its last element began: a cut element, or one the cut
    // made wrong ("tru]"), is read again at the start of the next window. A
    // window whose first element does not fit grows; the last one reaches the
    // body's end and judges it as a whole body is judged. An error well inside
    // a window lies in text the cut did not touch: it is the body's own.
    ondemand::parser parser;
    if (const error_code code = parser.allocate(size_t(qMin(size, window + 2)), kListDepth))
        return invalid(code);
    // Pages of it are only touched as far as the longest text reaches.
    const std::unique_ptr<uint8_t[]> scratchBytes(new (std::nothrow) uint8_t[size_t(size) + SIMDJSON_PADDING]);
    if (!scratchBytes)
        return invalid(MEMALLOC);
    const TextScratch scratch{parser, scratchBytes.get()};
    QByteArray windowText;

    QList<KnowledgeItemStruct> items;
    qsizetype done = 0;           // elements read and taken, before `from`
    qsizetype decodedUpTo = 0;    // elements of the head already decoded
    qsizetype from = 0;           // where this window's text starts in the body
    qsizetype end = qMin(size, window);
    for (;;) {
        const bool last = end >= size;
        const bool first = from == 0;
        const char *text = body.constData();
        qsizetype textSize = size;
        qsizetype shift = 0;  // body offset = text offset + shift
        if (!(first && last)) {
            windowText.clear();
            windowText.reserve(end - from + 2 + qsizetype(SIMDJSON_PADDING));
            if (!first)
                windowText += '[';
            windowText += QByteArrayView(body.constData() + from, end - from);
            if (!last)
                windowText += ']';
            text = windowText.constData();
            textSize = windowText.size();
            shift = from - (first ? 0 : 1);
            std::memset(windowText.data() + textSize, 0, SIMDJSON_PADDING);
        }
        // A window that read nothing for good grows; the last one is final.
        const auto grow = [&] { end = qMin(size, from + 2 * (end - from)); };
        ondemand::document document;
        ondemand::json_type type;
        ondemand::array array;
        error_code code = parser.iterate(text, size_t(textSize), size_t(textSize) + SIMDJSON_PADDING).get(document);
        if (!code)
            code = document.type().get(type);
        if (!code && first && type != ondemand::json_type::array)
            return fail(QStringLiteral("The knowledge list is no JSON array"));
        if (!code)
            code = document.get_array().get(array);
        if (code) {
            // Cut inside a text or a character, in a window that is not the last.
            if (last)
                return invalid(code);
            grow();
            continue;
        }

        qsizetype count = 0;  // elements of this window begun
        qsizetype begunAt = from;  // where its last begun element starts in the body
        bool cutHere = false;  // an error the cut made, wherever it shows
        for (auto element : array) {
            ondemand::value value;
            ondemand::json_type kind = ondemand::json_type::null;
            code = element.get(value);
            if (!code) {
                begunAt = qsizetype(value.raw_json_token().data() - text) + shift;
                ++count;
                code = value.type().get(kind);
            }
            const qsizetype index = done + count - 1;
            if (!code && (most < 0 || index < most) && index >= decodedUpTo && kind == ondemand::json_type::object) {
                // A shown element: its own text read as the record reads any object.
                ondemand::object object;
                std::string_view raw;
                code = value.get_object().get(object);
                if (!code)
                    code = object.raw_json().get(raw);
                if (!code) {
                    const QJsonDocument read =
                        QJsonDocument::fromJson(QByteArray::fromRawData(raw.data(), qsizetype(raw.size())));
                    // On demand skips an object by its brackets alone: one the cut
                    // closed with the window's "]" only shows as broken here.
                    if (!read.isObject() && last)
                        return fail(QStringLiteral("The knowledge list is no valid JSON: element %1 is broken").arg(index + 1));
                    if (!read.isObject()) {
                        code = TAPE_ERROR;
                        cutHere = true;
                    } else {
                        if (std::optional<KnowledgeItemStruct> item = maybeFromMap(read.object()))
                            items.append(*item);
                        decodedUpTo = index + 1;
                    }
                }
            } else if (!code) {
                code = consumeValue(value, 1, scratch);
            }
            if (code) {
                if (last)
                    return invalid(code);
                const char *at = nullptr;
                if (!cutHere && !document.current_location().get(at)
                    && at - text < textSize - qMax(window / 2, kLongestCutToken))
                    return invalid(code);
                break;
            }
        }
        if (last) {
            // With the array walked, the document's text runs from its start to the next token: the end, or what follows.
            std::string_view walked;
            if (const error_code code = document.raw_json().get(walked))
                return invalid(code);
            if (qsizetype(walked.data() - text + walked.size()) != textSize)
                return fail(QStringLiteral("The knowledge list holds more after its end"));
            done += count;
            break;
        }
        // The last element begun may be cut: it is read again from its start.
        if (count <= 1) {
            grow();
            continue;
        }
        done += count - 1;
        from = begunAt;
        end = qMin(size, from + window);
    }
    if (total)
        *total = done;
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
