/*
 * Decides agent id claims between a newcomer and a live session already holding that id. claim()
 * accepts at once when there is no holder. Otherwise it stores an IdClaim with the holder and the
 * time of its ping, and puts the newcomer in m_waiting. settle() walks the waiting claims and
 * accepts, refuses or keeps waiting; sessionClosed() removes the closed session's own claim and
 * re-settles the claims that pointed at it. Sessions belong to the server's vector, which is read
 * by reference here, so the sessions and the clock must outlive this object.
 */
#include "launcher/custom_code/device_agent_server/agent_id_claims.h"

#include <utility>

AgentIdClaims::AgentIdClaims(const std::vector<std::unique_ptr<AgentSession>> &sessions, const HeadsetClock &clock,
                             Callbacks callbacks)
    : m_sessions(sessions)
    , m_clock(clock)
    , m_callbacks(std::move(callbacks))
{
}

// Only a session that is authenticated and not closing counts as holding the id; `except` keeps
// the newcomer from finding itself.
AgentSession *AgentIdClaims::liveHolderOf(const QString &agentId, const AgentSession *except) const
{
    for (const auto &held : m_sessions) {
        if (held.get() != except && held->isAuthenticated && !held->isClosing && held->agentId == agentId)
            return held.get();
    }
    return nullptr;
}

void AgentIdClaims::claim(AgentSession *session, const QString &agentId, const std::optional<QString> &requestId)
{
    // One claim at a time: its answer comes when the older one has answered.
    if (session->idClaim)
        return;
    AgentSession *older = liveHolderOf(agentId, session);
    if (!older) {
        m_callbacks.accept(session, agentId, requestId);
        return;
    }
    session->idClaim = IdClaim{agentId, requestId, older, older->askForSignOfLife(kSignOfLifeMs)};
    m_waiting.push_back(session);
}

void AgentIdClaims::settle()
{
    const qint64 now = m_clock.nowMs();
    // Iterates over a copy, because settled claims are erased from m_waiting and the callbacks may
    // change it.
    const std::vector<AgentSession *> waiting = m_waiting;
    for (AgentSession *newcomer : waiting) {
        if (!newcomer->idClaim)
            continue;  // settled meanwhile
        IdClaim &claim = *newcomer->idClaim;
        // If the older session is gone or closing, the id may have moved to another live session.
        // That holder gets a fresh ping and a full wait; with none, the claim settles with no
        // older session and is accepted.
        if (!newcomer->isClosing && (!claim.older || claim.older->isClosing)) {
            // Its older one goes; another may have taken the id since.
            if (AgentSession *holder = liveHolderOf(claim.agentId, newcomer)) {
                claim.older = holder;
                claim.askedMs = holder->askForSignOfLife(kSignOfLifeMs);
                continue;
            }
            claim.older = nullptr;
        } else if (!newcomer->isClosing && !claim.older->answeredSignOfLife()
                   && now - claim.askedMs < kSignOfLifeMs) {
            // Still waiting: pinged at 1000 ms, at 2500 the gap is 1500 < 2000, so it waits; at
            // 3000 it settles.
            continue;
        }
        // The claim is cleared and the newcomer erased before any callback, so every entry in
        // m_waiting always has an idClaim, which sessionClosed relies on.
        const IdClaim settled = *std::exchange(newcomer->idClaim, std::nullopt);
        std::erase(m_waiting, newcomer);
        if (newcomer->isClosing)
            continue;
        // Only an older session that answered keeps the id; one that stayed silent for the full
        // wait loses it to the newcomer.
        if (settled.older && settled.older->answeredSignOfLife()) {
            m_callbacks.refuse(newcomer, *settled.older, settled.requestId);
            logShared(settled, *newcomer);
        } else {
            m_callbacks.accept(newcomer, settled.agentId, settled.requestId);
        }
    }
}

// Two headsets set up with one id come back again and again: the log names
// them once a minute.
void AgentIdClaims::logShared(const IdClaim &claim, const AgentSession &newcomer)
{
    // Each id is named at most once per minute: named at 0 ms, skipped at 30000, named again at
    // 60000. At 1024 remembered ids, entries older than a minute are pruned first.
    const qint64 now = m_clock.nowMs();
    const auto last = m_lineMs.constFind(claim.agentId);
    if (last != m_lineMs.cend() && now - *last < kLinePeriodMs)
        return;
    if (m_lineMs.size() >= kMaxIdsRemembered)
        m_lineMs.removeIf([now](const auto &entry) { return now - entry.value() >= kLinePeriodMs; });
    m_lineMs.insert(claim.agentId, now);
    m_callbacks.log(QStringLiteral("Headset server: two headsets use the agent id %1: %2 keeps it, %3 is refused")
                        .arg(claim.agentId, claim.older->fallbackId, newcomer.fallbackId));
}

void AgentIdClaims::sessionClosed(const AgentSession *closed)
{
    std::erase(m_waiting, closed);
    bool claimed = false;
    for (AgentSession *newcomer : m_waiting) {
        if (newcomer->idClaim->older == closed) {
            newcomer->idClaim->older = nullptr;
            claimed = true;
        }
    }
    // Settles only when some claim lost its older session, so it is either accepted or re-pointed
    // at a new holder.
    if (claimed)
        settle();
}
