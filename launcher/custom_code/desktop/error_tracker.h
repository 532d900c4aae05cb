#pragma once
// Our own client of the hosted error-tracking service: configured by a DSN
// ("https://<key>@<host>[:port]/[path/]<project>"), it posts one JSON event
// per reported error, and one for a fatal error before the process ends, to
// the DSN's store endpoint. Events carry the error text only: known secrets
// (environment values, the PIN, the headset token) are cut out of it, and no
// log file or environment is ever attached.
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;

struct SentryDsn
{
    QString scheme;
    QString publicKey;
    QString secretKey;
    QString host;
    int port = -1;
    QString pathPrefix; // "" or "/prefix"
    QString projectId;

    // None (and the reason) for a text that is not a DSN.
    static std::optional<SentryDsn> parse(const QString &text, QString *error = nullptr);
    QUrl storeUrl() const;
    QString authHeader() const;
};

class ErrorTracker : public QObject
{
    Q_OBJECT
public:
    enum class Level { Info, Warning, Error, Fatal };

    ErrorTracker(const SentryDsn &dsn, const QString &release, QObject *parent = nullptr);
    ~ErrorTracker() override;

    // The running tracker, null when error tracking is off.
    static ErrorTracker *instance();
    static void setInstance(ErrorTracker *tracker);

    // Texts cut out of every event, gathered when the event is made (the
    // default: defaultSecrets()).
    using SecretsProvider = std::function<QStringList()>;
    void setSecretsProvider(SecretsProvider provider) { m_secrets = std::move(provider); }
    // The environment values and the headset token.
    static QStringList defaultSecrets();

    QJsonObject makeEvent(Level level, const QString &type, const QString &text) const;
    // Posts in the background (ended after kReportDeadlineMs); sent(ok) follows.
    static constexpr int kReportDeadlineMs = 30000;
    void capture(Level level, const QString &type, const QString &text);
    // Posts from any thread and waits at most about timeoutMs (for a fatal
    // error, before we die); runs no event loop of the caller's thread.
    bool captureBlocking(Level level, const QString &type, const QString &text, int timeoutMs = 3000);

    // A Qt fatal message or an uncaught exception is posted before the
    // process ends; the previous handlers still run.
    void installFatalHandlers();

    const SentryDsn &dsn() const { return m_dsn; }

signals:
    void sent(bool ok);

private:
    QString scrub(QString text) const;

    SentryDsn m_dsn;
    QString m_release;
    SecretsProvider m_secrets;
    QNetworkAccessManager *m_network = nullptr;
};

// Reports an error to the running tracker; nothing when tracking is off.
void reportError(const QString &type, const QString &text);
