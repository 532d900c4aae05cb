#include "launcher/custom_code/desktop/error_tracker.h"

#include "launcher/app_state.h"
#include "launcher/custom_code/device_agent_server/device_agent_settings.h"
#include "launcher/environment_values.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {
QPointer<ErrorTracker> g_tracker;
QtMessageHandler g_previousHandler = nullptr;
std::terminate_handler g_previousTerminate = nullptr;

QStringList defaultSecrets()
{
    const QVDevEnvironmentValues &env = QVDevEnvironmentValues::instance();
    QStringList secrets{env.sentryDSN,      env.serviceFunctionsSecret, env.serverName,   env.serviceAPIUrl,
                        env.serviceAPIKey,  env.sparkleFeedUrl,         env.techsupportBotEnWA,
                        env.partnerSite,    env.vKGroup};
    secrets << QVAppState::instance()->pinCode();
    // Only an existing settings file is read: loading would create one.
    if (QFile::exists(DeviceAgentSettings::filePath()))
        secrets << DeviceAgentSettings::load().token;
    return secrets;
}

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
    return "error";
}

void fatalMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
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
    std::abort();
}
} // namespace

std::optional<SentryDsn> SentryDsn::parse(const QString &text, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<SentryDsn> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return fail(QStringLiteral("the DSN is not an http(s) URL"));
    if (url.userName().isEmpty())
        return fail(QStringLiteral("the DSN has no public key"));
    if (url.host().isEmpty())
        return fail(QStringLiteral("the DSN has no host"));
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString project = path.mid(slash + 1);
    if (project.isEmpty())
        return fail(QStringLiteral("the DSN has no project id"));
    SentryDsn dsn;
    dsn.scheme = url.scheme();
    dsn.publicKey = url.userName();
    dsn.secretKey = url.password();
    dsn.host = url.host();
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
    url.setPath(pathPrefix + QStringLiteral("/api/") + projectId + QStringLiteral("/store/"));
    return url;
}

QString SentryDsn::authHeader() const
{
    QString header = QStringLiteral("Sentry sentry_version=7, sentry_client=launcher-error-tracker/1.0, sentry_key=")
                     + publicKey;
    if (!secretKey.isEmpty())
        header += QStringLiteral(", sentry_secret=") + secretKey;
    return header;
}

ErrorTracker::ErrorTracker(const SentryDsn &dsn, const QString &release, QObject *parent)
    : QObject(parent), m_dsn(dsn), m_release(release), m_secrets(defaultSecrets),
      m_network(new QNetworkAccessManager(this))
{
    m_network->setTransferTimeout(15000);
}

ErrorTracker::~ErrorTracker()
{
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
    if (!type.isEmpty()) {
        event.insert(QStringLiteral("exception"),
                     QJsonObject{{QStringLiteral("values"),
                                  QJsonArray{QJsonObject{{QStringLiteral("type"), type},
                                                         {QStringLiteral("value"), value}}}}});
    }
    return event;
}

namespace {
QNetworkRequest storeRequest(const SentryDsn &dsn)
{
    QNetworkRequest request(dsn.storeUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("X-Sentry-Auth", dsn.authHeader().toUtf8());
    return request;
}
} // namespace

void ErrorTracker::capture(Level level, const QString &type, const QString &text)
{
    const QByteArray body = QJsonDocument(makeEvent(level, type, text)).toJson(QJsonDocument::Compact);
    QNetworkReply *reply = m_network->post(storeRequest(m_dsn), body);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const bool ok = reply->error() == QNetworkReply::NoError;
        if (!ok)
            qWarning().noquote() << "Error report not delivered:" << reply->errorString();
        emit sent(ok);
    });
}

bool ErrorTracker::captureBlocking(Level level, const QString &type, const QString &text, int timeoutMs)
{
    // Only the thread that owns the network manager may wait on it.
    if (QThread::currentThread() != thread() || !QCoreApplication::instance())
        return false;
    const QByteArray body = QJsonDocument(makeEvent(level, type, text)).toJson(QJsonDocument::Compact);
    QNetworkReply *reply = m_network->post(storeRequest(m_dsn), body);
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    reply->abort();
    reply->deleteLater();
    return ok;
}

void ErrorTracker::installFatalHandlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    g_previousHandler = qInstallMessageHandler(fatalMessageHandler);
    g_previousTerminate = std::set_terminate(terminateHandler);
}

void reportError(const QString &type, const QString &text)
{
    if (ErrorTracker *tracker = ErrorTracker::instance())
        tracker->capture(ErrorTracker::Level::Error, type, text);
}
