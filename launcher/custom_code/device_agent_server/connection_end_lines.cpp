/*
 * Writes one line per ended headset connection, up to a budget per period, with authenticated
 * connections and others spending separate counters. Ends past a budget are only counted. A
 * single-shot timer, started by the first end after a reset, writes that count and resets both
 * budgets when the period ends.
 */
#include "launcher/custom_code/device_agent_server/connection_end_lines.h"

#include <QDebug>
#include <QTimer>

ConnectionEndLines::ConnectionEndLines(QObject *parent)
    : QObject(parent)
    , m_log([](const QString &line) { qInfo().noquote() << line; })
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ConnectionEndLines::writeSummary);
}

void ConnectionEndLines::writeEnd(const QString &peer, bool authenticated, const QString &how)
{
    int &written = authenticated ? m_linesOfHeadsets : m_linesOfOthers;
    // With 70 authenticated ends in one period, 64 get lines and 6 are counted for the summary.
    if (written < (authenticated ? kLinesOfHeadsets : kLinesOfOthers)) {
        ++written;
        m_log(QStringLiteral("Headset connection %1%2 ended: %3")
                  .arg(peer, authenticated ? QStringLiteral(", authenticated,") : QString(), how));
    } else {
        ++m_unwritten;
    }
    if (!m_timer->isActive())
        m_timer->start(kPeriodMs);
}

void ConnectionEndLines::writeSummary()
{
    // With nothing counted, no line is written, but the budgets still reset.
    if (m_unwritten > 0)
        m_log(QStringLiteral("Headset server: %1 more connections ended in the last %2 s").arg(m_unwritten)
                  .arg(kPeriodMs / 1000));
    m_unwritten = 0;
    m_linesOfHeadsets = 0;
    m_linesOfOthers = 0;
}
