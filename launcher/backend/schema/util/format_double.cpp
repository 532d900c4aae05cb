/*
 * Writes a real as the shortest digits that read back to it. It takes Qt's shortest scientific
 * form and lays it out again in plain or exponent notation. NaN, the infinities and signed zero
 * get fixed texts.
 */
#include "launcher/backend/schema/util/format_double.h"

#include <QLocale>
#include <cmath>

QString formatDouble(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0.0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    // Shortest round-trip digits, then laid out as decimal between 1e-7 and 1e21.
    QString scientific = QString::number(value, 'e', QLocale::FloatingPointShortest);
    const bool negative = scientific.startsWith(u'-');
    if (negative)
        scientific.remove(0, 1);
    const qsizetype ePos = scientific.indexOf(u'e');
    QString digits = scientific.left(ePos);
    digits.remove(u'.');
    const int exponent = scientific.mid(ePos + 1).toInt();
    const int k = int(digits.size());
    // n counts the digits before the decimal point. For 1234.5 the form 1.2345e+03 gives digits
    // 12345, k 5 and n 4, so the second branch yields 1234.5.
    const int n = exponent + 1;
    QString out;
    // Whole numbers are padded with zeros. 100 is 1e+02, so k is 1 and n is 3, giving 100.0.
    if (k <= n && n <= 21) {
        out = digits + QString(n - k, u'0') + QStringLiteral(".0");
    } else if (0 < n && n <= 21) {
        out = digits.left(n) + u'.' + digits.mid(n);
    } else if (-6 < n && n <= 0) {
        // Small values: 0.00012 gives n -3, so the text is 0. then three zeros then 12.
        out = QStringLiteral("0.") + QString(-n, u'0') + digits;
    } else {
        out = digits.left(1);
        if (k > 1)
            out += u'.' + digits.mid(1);
        out += (n - 1 >= 0 ? QStringLiteral("e+") : QStringLiteral("e-")) + QString::number(std::abs(n - 1));
    }
    return negative ? u'-' + out : out;
}
