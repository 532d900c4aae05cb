/*
 * Turns errors into JSON events for a hosted error-tracking service and posts them to the DSN's
 * store endpoint with qv::HttpFetch. Every event's text is scrubbed of the secrets the provider
 * returns at that moment. capture posts asynchronously on the tracker's own network manager.
 * captureBlocking posts from a fresh thread with its own manager and event loop, so a dying caller
 * only waits. The fatal handlers, installed once per process, post through the tracker registered
 * with setInstance and then pass control to the handlers they replaced.
 */
#include "launcher/custom_code/desktop/error_tracker.h"

#include "launcher/custom_code/device_agent_server/device_agent_settings.h"
#include "launcher/environment_values.h"
#include "qv_commons/http_checks.h"
#include "qv_commons/http_fetch.h"
#include "qv_commons/web_address.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSysInfo>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {
// Read by the fatal handlers. The destructor clears it, and being a QPointer it also becomes null
// on deletion.
QPointer<ErrorTracker> g_tracker;
QtMessageHandler g_previousHandler = nullptr;
std::terminate_handler g_previousTerminate = nullptr;

const char *levelName(ErrorTracker::Level level)
{
    switch (level) {
    case ErrorTracker::Level::Info:
        return "info";
    case ErrorTracker::Level::Warning:
        return "warning";
    case ErrorTracker::Level::Error:
        return "error";
    case ErrorTracker::Level::Fatal:
        return "fatal";
    }
    // Reached only for a value outside the enum.
    return "error";
}

void fatalMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only fatal messages are posted; every message is still passed on.
    if (type == QtFatalMsg && g_tracker)
        g_tracker->captureBlocking(ErrorTracker::Level::Fatal, QStringLiteral("QtFatal"), message);
    if (g_previousHandler) {
        g_previousHandler(type, context, message);
    } else {
        // Not qt_message_output: it would call this handler again.
        fprintf(stderr, "%s\n", qPrintable(message));
        if (type == QtFatalMsg)
            std::abort();
    }
}

void terminateHandler()
{
    QString what = QStringLiteral("terminate called");
    // current_exception is null when terminate runs without an active exception; the text then
    // stays "terminate called".
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            what = QString::fromLocal8Bit(e.what());
        } catch (...) {
            what = QStringLiteral("unknown exception");
        }
    }
    if (g_tracker)
        g_tracker->captureBlocking(ErrorTracker::Level::Fatal, QStringLiteral("UncaughtException"), what);
    if (g_previousTerminate)
        g_previousTerminate();
    // Ends the process even if the previous terminate handler returns.
    std::abort();
}
} // namespace

QStringList ErrorTracker::defaultSecrets()
{
    const QVDevEnvironmentValues &env = QVDevEnvironmentValues::instance();
    // Values that are empty or shorter than 4 characters have no effect, since scrub skips them.
    QStringList secrets{env.sentryDSN,      env.serviceFunctionsSecret, env.serverName,   env.serviceAPIUrl,
                        env.serviceAPIKey,  env.sparkleFeedUrl,         env.techsupportBotEnWA,
                        env.partnerSite,    env.vKGroup};
    // Only an existing settings file is read: loading would create one.
    if (QFile::exists(DeviceAgentSettings::filePath()))
        secrets << DeviceAgentSettings::load().token;
    return secrets;
}

std::optional<SentryDsn> SentryDsn::parse(const QString &text, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<SentryDsn> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // StrictMode makes a malformed text fail to parse, and the address checks below then reject
    // it.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!isWebAddress(url))
        return fail(QStringLiteral("the DSN is not an http(s) URL with a host"));
    if (url.userName().isEmpty())
        return fail(QStringLiteral("the DSN has no public key"));
    // Traced: a path "/sub/42/" becomes "/sub/42", so slash is 4, the project is "42" and the
    // prefix is "/sub". A path "/42" gives slash 0 and no prefix. A path "" or "/" leaves an empty
    // project and fails.
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString project = path.mid(slash + 1);
    if (project.isEmpty())
        return fail(QStringLiteral("the DSN has no project id"));
    SentryDsn dsn;
    dsn.scheme = url.scheme().toLower();
    dsn.publicKey = url.userName();
    dsn.secretKey = url.password();
    dsn.host = url.host();
    // Without a port this is -1, which storeUrl passes on as "no port", so the scheme's default is
    // used.
    dsn.port = url.port();
    dsn.pathPrefix = slash > 0 ? path.left(slash) : QString();
    dsn.projectId = project;
    return dsn;
}

QUrl SentryDsn::storeUrl() const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(port);
    // With the prefix "/sub" and the project "42", the path becomes "/sub/api/42/store/".
    url.setPath(pathPrefix + QStringLiteral("/api/") + projectId + QStringLiteral("/store/"));
    return url;
}

QString SentryDsn::authHeader() const
{
    QString header = QStringLiteral("Sentry sentry_version=7, sentry_client=launcher-error-tracker/1.0, sentry_key=")
                     + publicKey;
    // sentry_secret is sent only when the DSN carries a password.
    if (!secretKey.isEmpty())
        header += QStringLiteral(", sentry_secret=") + secretKey;
    return header;
}

// Secrets default to defaultSecrets until setSecretsProvider replaces them.
ErrorTracker::ErrorTracker(const SentryDsn &dsn, const QString &release, QObject *parent)
    : QObject(parent), m_dsn(dsn), m_release(release), m_secrets(defaultSecrets),
      m_network(new QNetworkAccessManager(this))
{
}

ErrorTracker::~ErrorTracker()
{
    // Clears the registration only when it is this tracker, so a newer registered tracker is left
    // alone.
    if (g_tracker == this)
        g_tracker = nullptr;
}

ErrorTracker *ErrorTracker::instance()
{
    return g_tracker;
}

void ErrorTracker::setInstance(ErrorTracker *tracker)
{
    g_tracker = tracker;
}

QString ErrorTracker::scrub(QString text) const
{
    // Without a provider, the text is returned unchanged.
    if (!m_secrets)
        return text;
    for (const QString &secret : m_secrets()) {
        // Very short values (a one-letter server name) would shred the text.
        if (secret.size() >= 4)
            text.replace(secret, QStringLiteral("[Filtered]"));
    }
    return text;
}

QJsonObject ErrorTracker::makeEvent(Level level, const QString &type, const QString &text) const
{
    // The same scrubbed text goes into both the message and the exception value.
    const QString value = scrub(text);
    QJsonObject event{
        {QStringLiteral("event_id"), QUuid::createUuid().toString(QUuid::Id128)},
        {QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("platform"), QStringLiteral("native")},
        {QStringLiteral("level"), QString::fromLatin1(levelName(level))},
        {QStringLiteral("logger"), QStringLiteral("launcher")},
        {QStringLiteral("release"), m_release},
        {QStringLiteral("message"), QJsonObject{{QStringLiteral("formatted"), value}}},
        {QStringLiteral("contexts"),
         QJsonObject{{QStringLiteral("os"), QJsonObject{{QStringLiteral("name"), QSysInfo::productType()},
                                                        {QStringLiteral("version"), QSysInfo::productVersion()}}}}},
    };
    // The exception block is added only when a type is given.
    if (!type.isEmpty()) {
        event.insert(QStringLiteral("exception"),
                     QJsonObject{{QStringLiteral("values"),
                                  QJsonArray{QJsonObject{{QStringLiteral("type"), type},
                                                         {QStringLiteral("value"), value}}}}});
    }
    return event;
}

namespace {
// The tracker's answer is a small receipt; nothing of it is kept.
constexpr qint64 kAnswerLimit = 64 * 1024;

QNetworkRequest storeRequest(const SentryDsn &dsn)
{
    QNetworkRequest request(dsn.storeUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("X-Sentry-Auth", dsn.authHeader().toUtf8());
    // A 15 s transfer timeout that applies on top of the fetch deadline given by the caller.
    request.setTransferTimeout(15000);
    return request;
}

// The post of one event; done gets "" once the tracker took it, else why not.
void postEvent(QNetworkAccessManager *network, const SentryDsn &dsn, const QByteArray &event, int deadlineMs,
               std::function<void(const QString &)> done)
{
    auto *fetch = new qv::HttpFetch(network, storeRequest(dsn));
    fetch->setMethod("POST", event);
    fetch->setDeadline(deadlineMs);
    // The key travels in a header, so it never follows a redirect to another host.
    fetch->addCheck(std::make_shared<qv::SameOriginRedirectCheck>());
    fetch->addCheck(std::make_shared<qv::SizeCapCheck>(
        kAnswerLimit, qv::SizeCapCheck::answerTooLarge(QStringLiteral("the error report"), kAnswerLimit)));
    // done gets an empty string only for a completed transfer with status 200 to 299; for example,
    // a 404 gives "the tracker answered HTTP 404".
    fetch->start([done = std::move(done)](const qv::HttpResult &result) {
        if (!result.ok())
            done(result.error);
        else if (result.status < 200 || result.status > 299)
            done(QStringLiteral("the tracker answered HTTP %1").arg(result.status));
        else
            done(QString());
    });
}
} // namespace

void ErrorTracker::capture(Level level, const QString &type, const QString &text)
{
    const QByteArray body = QJsonDocument(makeEvent(level, type, text)).toJson(QJsonDocument::Compact);
    // The callback may outlive the tracker: it still logs, but emits sent only while the tracker
    // exists.
    postEvent(m_network, m_dsn, body, kReportDeadlineMs, [self = QPointer<ErrorTracker>(this)](const QString &why) {
        if (!why.isEmpty())
            qWarning().noquote() << "Error report not delivered:" << why;
        if (self)
            emit self->sent(why.isEmpty());
    });
}

bool ErrorTracker::captureBlocking(Level level, const QString &type, const QString &text, int timeoutMs)
{
    // Without an application object, nothing is posted and the result is false.
    if (!QCoreApplication::instance())
        return false;
    const QByteArray body = QJsonDocument(makeEvent(level, type, text)).toJson(QJsonDocument::Compact);
    // The caller is about to end the process, maybe on a thread in a broken
    // state: its event loop must not run again. The post runs on a thread of
    // its own, ended by the fetch's deadline, and the caller waits for that
    // thread, never longer than the deadline and a little more.
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    // A copy, so the thread never touches this object.
    const SentryDsn dsn = m_dsn;
    QThread *post = QThread::create([dsn, body, timeoutMs, delivered] {
        // The manager and the loop belong to the new thread; the done callback quits the loop.
        QNetworkAccessManager network;
        QEventLoop loop;
        postEvent(&network, dsn, body, timeoutMs, [&loop, delivered](const QString &why) {
            *delivered = why.isEmpty();
            loop.quit();
        });
        loop.exec();
    });
    post->setObjectName(QStringLiteral("error report"));
    post->start();
    // Waits up to timeoutMs plus 1000 ms, which is 4000 ms by default. A thread still running then
    // deletes itself when it finishes.
    if (post->wait(QDeadlineTimer(timeoutMs + 1000)))
        delete post;
    else
        connect(post, &QThread::finished, post, &QObject::deleteLater);  // the process ends first
    // False when the post failed or had not ended by the time the wait ran out.
    return *delivered;
}

void ErrorTracker::installFatalHandlers()
{
    // A function-local static, so the handlers are installed once per process, however many
    // trackers exist.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    g_previousHandler = qInstallMessageHandler(fatalMessageHandler);
    g_previousTerminate = std::set_terminate(terminateHandler);
}

void reportError(const QString &type, const QString &text)
{
    // Reported at Error level, and asynchronously.
    if (ErrorTracker *tracker = ErrorTracker::instance())
        tracker->capture(ErrorTracker::Level::Error, type, text);
}
