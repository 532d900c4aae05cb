#pragma once
// The line each headset connection's end writes, a few per period: the rest
// are counted into one line at the end of the period. Headsets that had
// authenticated have a budget of their own, so a flood of others never
// hides them.
#include <QObject>
#include <QString>
#include <functional>

class QTimer;

class ConnectionEndLines : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 10000;
    static constexpr int kLinesOfHeadsets = 64;
    static constexpr int kLinesOfOthers = 8;

    explicit ConnectionEndLines(QObject *parent = nullptr);
    // Where the lines go (the console until set).
    void setLog(std::function<void(const QString &line)> log) { m_log = std::move(log); }
    void write(const QString &line) { m_log(line); }
    void writeEnd(const QString &peer, bool authenticated, const QString &how);

private:
    void writeSummary();

    std::function<void(const QString &)> m_log;
    QTimer *m_timer = nullptr;
    int m_linesOfHeadsets = 0;
    int m_linesOfOthers = 0;
    int m_unwritten = 0;
};
