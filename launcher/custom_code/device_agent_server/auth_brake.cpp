#include "launcher/custom_code/device_agent_server/auth_brake.h"

#include <QDebug>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace {

// Failed auths of an address are forgotten after this long without one.
constexpr qint64 kAuthFailureMemoryMs = 10 * 60 * 1000;

// Times stay 64-bit until here: what a timer takes.
int timerInterval(qint64 milliseconds)
{
    return int(std::clamp<qint64>(milliseconds, 0, INT_MAX));
}

} // namespace

AuthBrake::AuthBrake(HandleAuth handleAuth, CloseSession closeSession, const HeadsetClock &clock, QObject *parent)
    : QObject(parent)
    , m_handleAuth(std::move(handleAuth))
    , m_clock(clock)
    , m_closeSession(std::move(closeSession))
    , m_authLineTimer(new QTimer(this))
{
    m_authLineTimer->setSingleShot(true);
    connect(m_authLineTimer, &QTimer::timeout, this, &AuthBrake::serveWaitingAuths);
}

// Guessing the token is slowed down: after a few failures an address gets one
// try per delay, and while the table of addresses is full every try also
// waits for a turn of one shared line. One waiting try per connection;
// others sent meanwhile drop.
void AuthBrake::tryAuth(AgentSession *session, const QJsonObject &message,
                                     const std::optional<QString> &requestId)
{
    forgetOldAuthFailures(m_clock.nowMs());
    const auto failures = m_authFailures.constFind(session->address);
    const bool braked = failures != m_authFailures.cend() && failures->count >= kFreeAuthFailures;
    const bool tableFull = m_authFailures.size() >= m_maxAuthFailureAddresses;
    if (!braked && !tableFull) {
        m_handleAuth(session, message, requestId);
        return;
    }
    if (session->waitingAuth)
        return;
    session->waitingAuth = WaitingAuth{message, requestId, tableFull};
    m_waitingAuths.push_back(session);
    serveWaitingAuths();
}

// The lines move on only for answered tries: an address's next try is due a
// delay after its last failure, the shared line's a tenth of a delay after
// the last answered try that took one of its turns. Oldest tries first; a
// try its address is not ready for leaves the shared turn to the next. A
// try still waiting at its connection's deadline plus one delay goes with
// the connection.
void AuthBrake::serveWaitingAuths()
{
    const qint64 lineStep = std::max(1, m_authRetryDelayMs / kFullTableTriesPerDelay);
    qint64 nextDue = -1;
    auto dueAt = [&](qint64 due) { nextDue = nextDue < 0 ? due : std::min(nextDue, due); };
    QSet<QString> addressTaken;
    bool lineTaken = false;
    for (size_t i = 0; i < m_waitingAuths.size();) {
        AgentSession *session = m_waitingAuths[i];
        const qint64 now = m_clock.nowMs();
        const qint64 expiry = session->connectedMs + authDeadlineOf(*session);
        if (!session->isAuthenticated && now >= expiry) {
            m_closeSession(session, agent_server::noAuthReason(*session, expiry - session->connectedMs), false);
            continue;  // it left the list
        }
        forgetOldAuthFailures(now);
        const auto failures = m_authFailures.constFind(session->address);
        const bool needsLineTurn = session->waitingAuth->needsLineTurn;
        qint64 due = now;
        if (failures != m_authFailures.cend() && failures->count >= kFreeAuthFailures) {
            if (addressTaken.contains(session->address)) {
                ++i;
                continue;
            }
            addressTaken.insert(session->address);
            due = failures->lastMs + m_authRetryDelayMs;
        }
        if (due <= now && needsLineTurn) {
            if (lineTaken) {
                ++i;
                continue;
            }
            lineTaken = true;
            due = m_lineLastTurnMs + lineStep;
        }
        if (due > now) {
            dueAt(session->isAuthenticated ? due : std::min(due, expiry));
            ++i;
            continue;
        }
        const WaitingAuth waiting = *std::exchange(session->waitingAuth, std::nullopt);
        m_waitingAuths.erase(m_waitingAuths.begin() + qsizetype(i));
        if (needsLineTurn)
            m_lineLastTurnMs = now;
        m_handleAuth(session, waiting.message, waiting.requestId);
        // One try behind the brake per connection: a failed one is answered,
        // then the connection closes. A claim on a live id is answered later.
        if (!session->isAuthenticated && !session->idClaim)
            m_closeSession(session, QStringLiteral("a failed try behind the brake"), true);
        // What it changed may let tries passed over go: look again.
        addressTaken.clear();
        lineTaken = false;
        i = 0;
    }
    if (nextDue < 0)
        m_authLineTimer->stop();
    else
        m_authLineTimer->start(timerInterval(nextDue - m_clock.nowMs()));
}

void AuthBrake::dropWaitingAuth(AgentSession *session)
{
    if (!session->waitingAuth)
        return;
    session->waitingAuth.reset();
    std::erase(m_waitingAuths, session);
    // Its turn was never taken; the next try may now be due sooner.
    QTimer::singleShot(0, this, &AuthBrake::serveWaitingAuths);
}

void AuthBrake::forgetOldAuthFailures(qint64 now)
{
    while (!m_authFailureOrder.empty()) {
        const auto oldest = m_authFailures.constFind(m_authFailureOrder.front());
        if (now - oldest->lastMs <= kAuthFailureMemoryMs)
            break;
        m_authFailures.erase(oldest);
        m_authFailureOrder.pop_front();
    }
}

void AuthBrake::forgetAuthFailures(const QString &address)
{
    const auto failures = m_authFailures.constFind(address);
    if (failures == m_authFailures.cend())
        return;
    m_authFailureOrder.erase(failures->place);
    m_authFailures.erase(failures);
}

void AuthBrake::recordAuthFailure(const QString &address)
{
    const qint64 now = m_clock.nowMs();
    auto failures = m_authFailures.find(address);
    if (failures == m_authFailures.end()) {
        // The newest addresses are kept: the oldest one makes room.
        forgetOldAuthFailures(now);
        while (!m_authFailureOrder.empty() && m_authFailures.size() >= m_maxAuthFailureAddresses) {
            m_authFailures.remove(m_authFailureOrder.front());
            m_authFailureOrder.pop_front();
        }
        failures = m_authFailures.insert(address, {});
        failures->place = m_authFailureOrder.insert(m_authFailureOrder.end(), address);
    } else {
        m_authFailureOrder.splice(m_authFailureOrder.end(), m_authFailureOrder, failures->place);
    }
    ++failures->count;
    failures->lastMs = now;
    if (failures->count == kFreeAuthFailures)
        qWarning().noquote() << QStringLiteral("Headset auth from %1 failed %2 times; each further try waits %3 ms")
                                    .arg(address)
                                    .arg(failures->count)
                                    .arg(m_authRetryDelayMs);
}

