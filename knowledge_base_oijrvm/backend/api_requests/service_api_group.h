#pragma once
// The four knowledge-base functions of the hosted backend, at
// QVLibraryValues::backendUrl + "/functions/v1". Each call builds its request
// and hands the answer of ApiManager back unchanged; the callers read it.
#include "qv_commons/api_manager.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace knowledge_base_oijrvm {

// The text for a JSON string template; none stays none. Every control
// character is escaped, so a body is always valid JSON.
std::optional<QString> escapeStringForJson(const std::optional<QString> &text);
// Compact JSON array of the texts ("null" for none).
QString serializeList(const std::optional<QStringList> &list);

class GetKnowledgesCall
{
public:
    // With `parseJson` false the answer comes unparsed (KnowledgeList reads its head).
    void call(const QString &language, qint64 partnerId, const QStringList &tags, qint64 parentId,
              const QString &searchQuery, QObject *context, ApiCallCallback done, bool parseJson = true) const;
};

class GetNotionContentCall
{
public:
    void call(const std::optional<QString> &pageId, const QString &pageLink, std::optional<qint64> parentId,
              std::optional<qint64> partnerID, QObject *context, ApiCallCallback done) const;
};

class GetKnowledgePageCall
{
public:
    void call(const QString &id, const QString &partnerId, QObject *context, ApiCallCallback done) const;
};

class GeneratePrivatelLinkCall
{
public:
    void call(const QString &internalLink, QObject *context, ApiCallCallback done) const;
    // The answer's "link" as text; none when absent or not a text.
    static std::optional<QString> link(const std::optional<QJsonValue> &body);
};

class ServiceAPIGroup
{
public:
    static QString getBaseUrl(const QString &url) { return url + QStringLiteral("/functions/v1"); }
    static ApiMap headers();
    // Knowledge items carry whole HTML pages (a light and a dark one), so
    // their answers may be larger than a data call's.
    static constexpr qint64 knowledgeBodyLimit = 32 * 1024 * 1024;

    static const GetKnowledgesCall getKnowledgesCall;
    static const GetNotionContentCall getNotionContentCall;
    static const GetKnowledgePageCall getKnowledgePageCall;
    static const GeneratePrivatelLinkCall generatePrivatelLinkCall;
};

} // namespace knowledge_base_oijrvm
