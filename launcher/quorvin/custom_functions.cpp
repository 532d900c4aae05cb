/*
 * Pure text helpers: an ISO 8601 date-time parser that checks each field's range, the game
 * server's configuration text around one address, and a byte count scaled by 1024 into a short
 * unit label.
 */
#include "launcher/quorvin/custom_functions.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

std::optional<QDateTime> getDateTime(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
                       "(?:[Tt ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                       " ?([zZ]|[+-]\\d\\d(?::?\\d\\d)?)?)?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const QDate date(year, m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    // A missing time group captures as empty text, which toInt reads as 0, so a bare date gives
    // midnight.
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    // Fractions beyond milliseconds are dropped (QDateTime keeps milliseconds).
    const int msec = m.captured(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, u'0').toInt();
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QTime time(hour, minute, second, msec);
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    int offset = 0;
    if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) != 0) {
        const QString digits = QString(zone).remove(u':');
        const int hh = digits.mid(1, 2).toInt();
        const int mm = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
        if (mm > 59)
            return std::nullopt;
        // Example: "+05:30" loses its colon, so hh is 5, mm is 30 and offset is 19800 seconds;
        // "-08" has no minutes and gives -28800.
        offset = (hh * 60 + mm) * 60 * (zone.startsWith(u'-') ? -1 : 1);
    }
    QDateTime utc(date, time, Qt::UTC);
    // The clock reading is taken as UTC and the offset subtracted, so 10:00 at +05:30 becomes
    // 04:30 UTC.
    return utc.addSecs(-offset);
}

QString holvaneGamesConfig(const QString &address)
{
    return QStringLiteral("IpAdress=") + address + QStringLiteral("\n  ");
}

QString formatBytes(qint64 bytes)
{
    if (bytes < 1)
        return QStringLiteral("0b");
    static const char *const units[] = {"b", "Kb", "Mb", "Gb", "Tb", "Pb"};
    double value = double(bytes);
    int index = 0;
    // Divides until the value is under 1024 or the last unit is reached, so counts of a Pb or more
    // stay in Pb; 1536 bytes becomes 1.5 and prints "1.5 Kb".
    while (value >= 1024 && index < 5) {
        value /= 1024;
        ++index;
    }
    const QString number = value == std::floor(value) ? QString::number(qint64(value))
                                                      : QString::number(value, 'f', 1);
    return number + u' ' + QLatin1String(units[index]);
}
