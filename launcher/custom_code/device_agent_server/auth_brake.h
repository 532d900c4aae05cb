#pragma once
// The brake on guessing the token: failed auths remembered per address, and
// the tries that wait behind the brake for their turn.
#include "launcher/custom_code/device_agent_server/agent_session.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <list>
#include <optional>
#include <vector>

class QTimer;

class AuthBrake : public QObject
{
    Q_OBJECT
public:
    // After this many failed auths from one address each further try waits
    // until this long after the address's last failure. A connection waits
    // with one try at most; when that try fails it is answered and closed.
    static constexpr int kFreeAuthFailures = 5;
    static constexpr int kAuthRetryDelayMs = 1000;
    // Addresses remembered with their failures, the oldest forgotten first.
    // While the table is full every try waits for a turn of one shared line
    // too, this many turns per retry delay over all. Only an answered try
    // uses a turn: a try whose connection goes first leaves the line as it
    // was.
    static constexpr int kMaxAuthFailureAddresses = 4096;
    static constexpr int kFullTableTriesPerDelay = 10;

    // `handleAuth` answers a try; `closeSession` closes a connection with a
    // reason, after what is queued for it is written when `afterWrite`.
    using HandleAuth = std::function<void(AgentSession *, const QJsonObject &, const std::optional<QString> &)>;
    using CloseSession = std::function<void(AgentSession *, const QString &reason, bool afterWrite)>;
    AuthBrake(HandleAuth handleAuth, CloseSession closeSession, const HeadsetClock &clock,
              QObject *parent = nullptr);

    void setAuthRetryDelay(int milliseconds) { m_authRetryDelayMs = milliseconds; }
    void setAuthDeadline(int milliseconds) { m_authDeadlineMs = milliseconds; }
    // The time a connection has to authenticate: a try waiting behind the
    // brake gets one retry delay more.
    qint64 authDeadlineOf(const AgentSession &session) const
    {
        return m_authDeadlineMs + (session.waitingAuth ? m_authRetryDelayMs : 0);
    }
    void setMaxAuthFailureAddresses(int count) { m_maxAuthFailureAddresses = count; }

    // An auth try: answered now, or waiting behind the brake.
    void tryAuth(AgentSession *session, const QJsonObject &message, const std::optional<QString> &requestId);
    // A closing connection's waiting try goes with it.
    void dropWaitingAuth(AgentSession *session);
    void recordAuthFailure(const QString &address);
    void forgetAuthFailures(const QString &address);

private:
    struct AuthFailures
    {
        int count = 0;
        qint64 lastMs = 0;
        std::list<QString>::iterator place;  // in m_authFailureOrder
    };

    void serveWaitingAuths();
    void forgetOldAuthFailures(qint64 now);

    HandleAuth m_handleAuth;
    const HeadsetClock &m_clock;
    CloseSession m_closeSession;
    int m_authRetryDelayMs = kAuthRetryDelayMs;
    int m_authDeadlineMs = 0;
    int m_maxAuthFailureAddresses = kMaxAuthFailureAddresses;
    QHash<QString, AuthFailures> m_authFailures;
    std::list<QString> m_authFailureOrder;  // oldest failure first
    // Tries behind the brake, oldest first, and when the shared line last
    // gave a turn to an answered try.
    std::vector<AgentSession *> m_waitingAuths;
    qint64 m_lineLastTurnMs = 0;
    QTimer *m_authLineTimer = nullptr;
};
