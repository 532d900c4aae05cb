#pragma once
// Who may take an agent id that a live session holds. A newcomer under it
// waits for the older session's answer to a ping: one that answers keeps
// its id and the newcomer is refused; one silent for the whole wait is
// replaced (a headset back after a silent drop). A refusal closes only the
// newcomer, so a claim never pushes out the headset that holds the id.
#include "launcher/custom_code/device_agent_server/agent_session.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AgentIdClaims
{
public:
    // How long the older session has to answer its ping; a newcomer is in
    // within this and one peer check.
    static constexpr int kSignOfLifeMs = 2000;
    // Two headsets that share an id are named in the log once this long.
    static constexpr int kLinePeriodMs = 60000;
    static constexpr qsizetype kMaxIdsRemembered = 1024;

    struct Callbacks
    {
        // Authenticates a session under the id (the older holder, if any,
        // is the caller's to replace).
        std::function<void(AgentSession *, const QString &agentId, const std::optional<QString> &requestId)> accept;
        // Answers a newcomer that the id is in use by `holder`, and closes it.
        std::function<void(AgentSession *, const AgentSession &holder, const std::optional<QString> &requestId)>
            refuse;
        std::function<void(const QString &line)> log;
    };
    // `sessions` are the server's.
    AgentIdClaims(const std::vector<std::unique_ptr<AgentSession>> &sessions, const HeadsetClock &clock,
                  Callbacks callbacks);

    // A session's accepted token under `agentId`: taken now when no other
    // live session holds the id, else waiting for that one's answer.
    void claim(AgentSession *session, const QString &agentId, const std::optional<QString> &requestId);
    bool isEmpty() const { return m_waiting.empty(); }
    // Settles the claims whose older session has answered or let its time
    // pass.
    void settle();
    // A session that ends: its own claim goes, and the ones on its id look
    // again.
    void sessionClosed(const AgentSession *closed);

private:
    AgentSession *liveHolderOf(const QString &agentId, const AgentSession *except) const;
    void logShared(const IdClaim &claim, const AgentSession &newcomer);

    const std::vector<std::unique_ptr<AgentSession>> &m_sessions;
    const HeadsetClock &m_clock;
    Callbacks m_callbacks;
    std::vector<AgentSession *> m_waiting;
    // When each id in use twice was last named in the log.
    QHash<QString, qint64> m_lineMs;
};
