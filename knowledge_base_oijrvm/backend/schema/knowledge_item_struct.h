#pragma once
// One knowledge item as the backend sends it: a folder of further items or a
// page whose HTML comes from the document service. Every field may be absent;
// the getters read an absent number as 0 and an absent text as "".
#include "qv_commons/display_text.h"
#include "qv_commons/ordered_json.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <atomic>
#include <optional>

namespace knowledge_base_oijrvm {

class KnowledgeItemStruct
{
public:
    std::optional<qint64> idValue;
    std::optional<QString> titleValue;
    std::optional<QString> descriptionValue;
    std::optional<QString> imageUrlValue;
    std::optional<QString> pageLinkValue;
    std::optional<qint64> parentIdValue;
    std::optional<QString> contentLightValue;
    std::optional<QString> contentChangedAtValue;
    std::optional<QString> pageIdValue;
    std::optional<QString> changedAtValue;
    std::optional<QString> contentDarkValue;
    std::optional<QString> createdAtValue;

    qint64 id() const { return idValue.value_or(0); }
    QString title() const { return titleValue.value_or(QString()); }
    QString description() const { return descriptionValue.value_or(QString()); }
    QString imageUrl() const { return imageUrlValue.value_or(QString()); }
    QString pageLink() const { return pageLinkValue.value_or(QString()); }
    qint64 parentId() const { return parentIdValue.value_or(0); }
    QString contentLight() const { return contentLightValue.value_or(QString()); }
    QString contentChangedAt() const { return contentChangedAtValue.value_or(QString()); }
    QString pageId() const { return pageIdValue.value_or(QString()); }
    QString changedAt() const { return changedAtValue.value_or(QString()); }
    QString contentDark() const { return contentDarkValue.value_or(QString()); }
    QString createdAt() const { return createdAtValue.value_or(QString()); }

    // The longest title and description a record keeps: one unit past what a
    // label shows, so the label still marks the cut.
    static constexpr int kTitleChars = qv::kNameChars + 1;
    static constexpr int kDescriptionChars = qv::kDescriptionChars + 1;

    // The record of a JSON object; none and `error` set when a field holds a
    // value of the wrong kind ("id": "5", a fractional "parent_id", a number
    // as "title"). A longer title or description is cut at decode.
    static std::optional<KnowledgeItemStruct> fromMap(const QJsonObject &data, QString *error = nullptr);
    // fromMap of an object; none for any other value. A rejected object is
    // reported on the console (its id only) and gives none.
    static std::optional<KnowledgeItemStruct> maybeFromMap(const QJsonValue &value);
    // The items of a list answer, rejected elements dropped, order kept;
    // none when the answer is no array. With `most` at 0 or above, elements
    // past the first `most` are not decoded at all.
    static std::optional<QList<KnowledgeItemStruct>> listFromAnswer(const std::optional<QJsonValue> &body,
                                                                    qsizetype most = -1);
    // The same from a UTF-8 body as it came, which must be one JSON array and
    // nothing else: only its first `most` elements are decoded, the rest is
    // walked to its end and counted into `total`. None, with the reason in
    // `error`, for anything else (broken, cut, no array, more after it).
    // A big body is read a window of kWindowBytes at a time, so the parser's
    // index stays the size of a window.
    static std::optional<QList<KnowledgeItemStruct>> listFromBody(QByteArray body, qsizetype most,
                                                                  qsizetype *total = nullptr,
                                                                  QString *error = nullptr);
    static constexpr qsizetype kWindowBytes = 4 * 1024 * 1024;
    // Tests read with small windows; 0 restores kWindowBytes.
    static void setWindowForTesting(qsizetype bytes);

    // The twelve keys in order, absent fields left out.
    OrderedJsonFields toMap() const;
    QString toString() const;

    bool operator==(const KnowledgeItemStruct &other) const;
    bool operator!=(const KnowledgeItemStruct &other) const { return !(*this == other); }

private:
    static std::atomic<qsizetype> s_windowBytes;
};

size_t qHash(const KnowledgeItemStruct &item, size_t seed = 0);

} // namespace knowledge_base_oijrvm
