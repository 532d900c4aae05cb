/*
 * Serves canned JSON over local HTTP for screenshots: sampleBackendAnswers maps each backend path
 * to a body built from the app state's devices, versions and games (or the sample games) plus
 * fixed news and knowledge records, and SampleBackend answers each request by exact path lookup.
 * start must succeed before baseUrl is handed out, since the port is picked on listen; an unknown
 * path gets a JSON 404 and a warning.
 */
#include "launcher/app/screenshot/sample_backend.h"

#include "launcher/app/screenshot/sample_state.h"
#include "launcher/app_state.h"

#include <QDebug>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Arrays and objects need different QJsonDocument constructors; any other value, e.g. a string, is
// written as an empty object "{}".
QByteArray json(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Each Record type must offer toJsonObject; the list keeps the input order.
template<typename Record>
QJsonArray jsonList(const QList<Record> &records)
{
    QJsonArray list;
    for (const Record &record : records)
        list.append(record.toJsonObject());
    return list;
}

QJsonArray sampleNews()
{
    // Titles and bodies mix Cyrillic, Chinese and English text, and the first body is Markdown.
    auto item = [](int id, const char *createdAt, const QString &title, const QString &content) {
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("created_at"), QString::fromLatin1(createdAt)},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("content"), content}};
    };
    // Eight items, newest first by created_at.
    return {item(1, "2026-12-01T10:00:00Z",
                 QStringLiteral("Новая арена «Северный порт» открывается в пятницу · 新竞技场"),
                 QStringLiteral("## Северный порт\n\nThe new arena opens on **Friday**.")),
            item(2, "2026-11-20T10:00:00Z", QStringLiteral("Update 1.14.25"), QStringLiteral("Faster loading.")),
            item(3, "2026-11-12T10:00:00Z", QStringLiteral("Турнир выходного дня · 周末锦标赛 · Weekend tournament"),
                 QStringLiteral("Команды до 8 игроков, регистрация у администратора зала.")),
            item(4, "2026-11-05T10:00:00Z", QStringLiteral("Headset firmware 74.0"),
                 QStringLiteral("Update every headset before the first session.")),
            item(5, "2026-10-28T10:00:00Z", QStringLiteral("新的比赛模式 · Новый режим матча"),
                 QStringLiteral("Capture the flag for up to 16 players.")),
            item(6, "2026-10-20T10:00:00Z", QStringLiteral("Holvane Racing League 2026"),
                 QStringLiteral("The season starts on November 1st.")),
            item(7, "2026-10-11T10:00:00Z", QStringLiteral("Зомби-апокалипсис: Последний рубеж — обновление 2.0"),
                 QStringLiteral("Новая карта и два режима.")),
            item(8, "2026-10-02T10:00:00Z", QStringLiteral("Update 1.14.24"), QStringLiteral("Fixes for the admin client."))};
}

// A folder with a long title and two pages, one of them in Chinese.
QJsonObject knowledge(qint64 id, const QString &title, bool page)
{
    QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("parent_id"), 0}};
    // Folders carry only id, title and parent_id; pages add a link and light and dark HTML.
    if (page) {
        // The link ends in the id: id 3 gives one ending in p3.
        o.insert(QStringLiteral("page_link"), QStringLiteral("https://docs.example/p%1").arg(id));
        o.insert(QStringLiteral("content_light"), QStringLiteral("<html><body><p>light</p></body></html>"));
        o.insert(QStringLiteral("content_dark"), QStringLiteral("<html><body><p>dark</p></body></html>"));
    }
    return o;
}

// Longer than the wiki page, so its lists scroll.
QJsonArray sampleKnowledges()
{
    QJsonArray list{knowledge(1, QStringLiteral("Настройка гарнитур перед первой игровой сессией дня"), false),
                    knowledge(2, QStringLiteral("头显设置与故障排除指南"), true),
                    knowledge(3, QStringLiteral("Starting the game server"), true)};
    // Ids 4 to 16 add thirteen pages, sixteen records in all, each title repeating its id in three
    // scripts.
    for (qint64 id = 4; id <= 16; ++id)
        list.append(knowledge(id, QStringLiteral("Раздел %1 · 第%1节 · Section %1").arg(id), true));
    return list;
}

// The PIN's game server: the sample's own, else a demo server of the stored zone.
QJsonObject sampleGameServer(const QVAppState *state)
{
    // A stored server with a zone code is sent as it is.
    if (!state->gameServer.gameZoneCode().isEmpty())
        return state->gameServer.toJsonObject();
    // With no stored zone code either, the zone falls back to "DEMO", with an empty IP and port 0.
    const QString zone = state->gameZoneCode().isEmpty() ? QStringLiteral("DEMO") : state->gameZoneCode();
    return {{QStringLiteral("title"), QStringLiteral("Demo · Демо · 演示")},
            {QStringLiteral("type"), QStringLiteral("demo")},
            {QStringLiteral("game_zone_code"), zone},
            {QStringLiteral("server_ip"), QString()},
            {QStringLiteral("server_port"), 0}};
}

} // namespace

QHash<QString, QByteArray> sampleBackendAnswers()
{
    const QVAppState *state = QVAppState::instance();
    // Sample games win when any are set; an empty sample list falls back to the app state's games.
    const QList<GameMetadataStruct> &games = sampleStateGames().isEmpty() ? state->games : sampleStateGames();
    const QString functions = QStringLiteral("/functions/v1/");
    // Keys are exact URL paths; the knowledge page answer is always record 3, whatever id is asked
    // for.
    return {
        {functions + QStringLiteral("get_launcher_device_v1"), json(jsonList(state->devices))},
        {functions + QStringLiteral("update_launcher_version_v1"), json(QJsonObject{})},
        {functions + QStringLiteral("get_versions_v5"),
         json(QJsonObject{{QStringLiteral("releases"), jsonList(state->versions)}})},
        {functions + QStringLiteral("get_games_v3"), json(QJsonObject{{QStringLiteral("games"), jsonList(games)}})},
        {functions + QStringLiteral("check_pin_code_v1"), json(sampleGameServer(state))},
        {QStringLiteral("/rest/v1/news"), json(sampleNews())},
        {functions + QStringLiteral("get_knowledges_v1"),
         json(sampleKnowledges())},
        {functions + QStringLiteral("get_knowledge_page_v1"),
         json(knowledge(3, QStringLiteral("Starting the game server"), true))},
    };
}

SampleBackend::SampleBackend(QHash<QString, QByteArray> answers, QObject *parent)
    : QAbstractHttpServer(parent), m_answers(std::move(answers))
{
}

bool SampleBackend::start()
{
    // Port 0 lets the system pick a free loopback port; listen returns 0 on failure, which start
    // reports as false.
    m_port = listen(QHostAddress::LocalHost, 0);
    return m_port != 0;
}

QString SampleBackend::baseUrl() const
{
    // Valid only after a successful start, since the port is known only then.
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

bool SampleBackend::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const QString path = request.url().path();
    // Only the path is matched: query strings and the HTTP method are ignored.
    const auto answer = m_answers.constFind(path);
    QHttpServerResponder responder = makeResponder(request, socket);
    if (answer == m_answers.constEnd()) {
        // A call the samples do not know yet shows in the shot as the error it causes.
        qWarning().noquote() << "The sample backend has no answer for" << path;
        responder.write(QJsonDocument(QJsonObject{{QStringLiteral("error"), QStringLiteral("Not found")}}),
                        QHttpServerResponder::StatusCode::NotFound);
        // True on both branches, so every request is answered here rather than handed to
        // missingHandler.
        return true;
    }
    // The stored bytes go out unchanged with a JSON content type and the default 200 status.
    responder.write(*answer, "application/json");
    return true;
}

void SampleBackend::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // A bare 404 with no body.
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}
