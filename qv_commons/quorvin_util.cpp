/*
 * Converts JSON values into typed results that hold a value, nothing (for null or undefined), or
 * an error text. It also evaluates a small JSONPath subset: the expression is first parsed into
 * segments of selectors, then each segment is applied in turn to the current list of nodes. Dates,
 * relative times and decimal numbers are formatted through ICU, passing QString text to ICU as the
 * same UTF-16 code units. URLs are opened only after a scheme check, through an opener kept in one
 * function-local static that tests can replace. The remaining functions are small widget, field
 * and list helpers without state.
 */
#include "qv_commons/quorvin_util.h"

#include "qv_commons/web_address.h"

#include <QDebug>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QUrl>

#include <cmath>

#include <unicode/datefmt.h>
#include <unicode/decimfmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

namespace {

// Gives the wording used in type error messages; Undefined is what a missing object member or
// out-of-range array lookup yields.
QString jsonKindName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a text");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: return QStringLiteral("nothing");
    }
    return QString();
}

// Builds a message such as "Type error: expected a number, got a text".
QString typeError(const QJsonValue &v, const char *wanted)
{
    return QStringLiteral("Type error: expected %1, got %2").arg(QLatin1String(wanted), jsonKindName(v));
}

// Null and undefined both count as "none", so every castToType gives no value and no error for
// them instead of a type error.
bool isNone(const QJsonValue &v)
{
    return v.isNull() || v.isUndefined();
}

// Both sides use UTF-16, so the code units are passed across unchanged, with the length taken from
// the QString.
icu::UnicodeString toIcu(const QString &s)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

// The locale text, such as "en" or "zh_Hans", is handed to ICU as a UTF-8 locale name.
icu::Locale icuLocale(const QString &locale)
{
    return icu::Locale(locale.toUtf8().constData());
}

} // namespace

// --- castToType ---------------------------------------------------------------

template<>
ConversionResult<double> castToType<double>(const QJsonValue &value)
{
    if (isNone(value))
        return {};
    // QJsonValue reports integers as doubles too, so 5 and 5.5 both pass here.
    if (!value.isDouble())
        return ConversionResult<double>::fail(typeError(value, "a number"));
    return {value.toDouble(), {}};
}

template<>
ConversionResult<qint64> castToType<qint64>(const QJsonValue &value)
{
    if (isNone(value))
        return {};
    // A string such as "5" is rejected; only JSON numbers are converted.
    if (!value.isDouble())
        return ConversionResult<qint64>::fail(typeError(value, "an integer"));
    const double d = value.toDouble();
    // 2^63 is exactly representable; everything at or above it does not fit.
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return ConversionResult<qint64>::fail(
            QStringLiteral("Type error: %1 is outside the integer range").arg(d));
    // 5.0 passes as 5; 5.5 fails with the number in the message.
    if (std::trunc(d) != d)
        return ConversionResult<qint64>::fail(
            QStringLiteral("Type error: expected an integer, got %1").arg(d));
    // toInteger keeps the exact value of integers beyond 2^53 that were parsed as such.
    return {value.toInteger(qint64(d)), {}};
}

template<>
ConversionResult<int> castToType<int>(const QJsonValue &value)
{
    // Reuses the 64-bit checks, so an int gets the same none, type and fraction handling before
    // its own narrower range test.
    const auto wide = castToType<qint64>(value);
    // None passes through as no value and no error, and a wide error is forwarded unchanged.
    if (wide.hasError() || !wide.value)
        return {std::nullopt, wide.error};
    // 3000000000 passes the 64-bit check but fails here, because it is above the int maximum of
    // 2147483647.
    if (*wide.value < std::numeric_limits<int>::min() || *wide.value > std::numeric_limits<int>::max())
        return ConversionResult<int>::fail(
            QStringLiteral("Type error: %1 is outside the integer range").arg(*wide.value));
    return {int(*wide.value), {}};
}

template<>
ConversionResult<bool> castToType<bool>(const QJsonValue &value)
{
    if (isNone(value))
        return {};
    if (!value.isBool())
        return ConversionResult<bool>::fail(typeError(value, "a boolean"));
    return {value.toBool(), {}};
}

template<>
ConversionResult<QString> castToType<QString>(const QJsonValue &value)
{
    if (isNone(value))
        return {};
    if (!value.isString())
        return ConversionResult<QString>::fail(typeError(value, "a text"));
    return {value.toString(), {}};
}

template<>
ConversionResult<QJsonObject> castToType<QJsonObject>(const QJsonValue &value)
{
    if (isNone(value))
        return {};
    if (!value.isObject())
        return ConversionResult<QJsonObject>::fail(typeError(value, "an object"));
    return {value.toObject(), {}};
}

template<>
ConversionResult<QJsonArray> castToType<QJsonArray>(const QJsonValue &value)
{
    if (isNone(value))
        return {};
    if (!value.isArray())
        return ConversionResult<QJsonArray>::fail(typeError(value, "a list"));
    return {value.toArray(), {}};
}

template<>
ConversionResult<QJsonValue> castToType<QJsonValue>(const QJsonValue &value)
{
    // Any JSON kind is accepted; only none is turned into an empty result.
    if (isNone(value))
        return {};
    return {value, {}};
}

// --- JSONPath -----------------------------------------------------------------

namespace {

// Only `name` matters for Name and only `index` for Index; a Wildcard uses neither.
struct Selector
{
    enum Kind { Name, Index, Wildcard } kind = Name;
    QString name;
    qint64 index = 0;
};

// Every selector of a segment is applied to every input node, node by node, and the results are
// concatenated.
struct Segment
{
    bool descendants = false; // ".." : this node and every node below it
    QList<Selector> selectors;
};

// Recursive-descent parser with one cursor `m_i` over the text `m_p`; on failure the cursor
// position is reported in the error message.
class JsonPathParser
{
public:
    explicit JsonPathParser(const QString &path) : m_p(path) {}

    std::optional<QList<Segment>> parse(QString *error)
    {
        QList<Segment> segments;
        skipBlanks();
        // Leading blanks are allowed, but the root sign must come first, so "a.b" fails at
        // position 0.
        if (!eat(u'$'))
            return fail(error, QStringLiteral("must start with '$'"));
        while (true) {
            // Blanks between segments are skipped, so "$ .a [0]" parses; blanks right after a dot
            // are not, so "$. a" fails.
            skipBlanks();
            if (atEnd())
                return segments;
            Segment seg;
            if (eat(u'.')) {
                // "..[" takes a bracket segment with descendants, as in "$..[0]"; "..*" and
                // "..name" fall through to the dotted forms below with `descendants` still set.
                if (eat(u'.')) {
                    seg.descendants = true;
                    if (peek() == u'[') {
                        if (!parseBracket(seg, error))
                            return std::nullopt;
                        segments.append(seg);
                        continue;
                    }
                }
                if (eat(u'*')) {
                    seg.selectors.append({Selector::Wildcard, {}, 0});
                } else {
                    const QString name = parseDottedName();
                    // Reached by "$." or "$.." at the end, or when a dot is followed by a
                    // character that cannot start a name, such as "$.[".
                    if (name.isEmpty())
                        return fail(error, QStringLiteral("a member name is missing"));
                    seg.selectors.append({Selector::Name, name, 0});
                }
            } else if (peek() == u'[') {
                if (!parseBracket(seg, error))
                    return std::nullopt;
            } else {
                return fail(error, QStringLiteral("unexpected '%1'").arg(peek()));
            }
            segments.append(seg);
        }
    }

private:
    // Returns std::nullopt_t, so it converts to an empty optional of any type; callers returning
    // bool discard it and return false.
    std::nullopt_t fail(QString *error, const QString &what)
    {
        if (error)
            *error = QStringLiteral("Invalid JSONPath expression \"%1\" at position %2: %3")
                         .arg(m_p).arg(m_i).arg(what);
        return std::nullopt;
    }

    bool parseBracket(Segment &seg, QString *error)
    {
        // The caller has already checked for '[', so this always consumes it.
        eat(u'[');
        while (true) {
            skipBlanks();
            if (atEnd()) {
                fail(error, QStringLiteral("']' is missing"));
                return false;
            }
            const QChar c = peek();
            if (c == u'*') {
                ++m_i;
                seg.selectors.append({Selector::Wildcard, {}, 0});
            } else if (c == u'\'' || c == u'"') {
                std::optional<QString> name = parseQuoted(error);
                if (!name)
                    return false;
                seg.selectors.append({Selector::Name, *name, 0});
            } else if (c == u'-' || c.isDigit()) {
                const qsizetype start = m_i;
                if (c == u'-')
                    ++m_i;
                while (!atEnd() && peek().isDigit())
                    ++m_i;
                bool ok = false;
                const qint64 index = m_p.mid(start, m_i - start).toLongLong(&ok);
                if (!ok) {
                    // The cursor is moved back so the error points at the start of the bad index.
                    m_i = start;
                    fail(error, QStringLiteral("bad index"));
                    return false;
                }
                seg.selectors.append({Selector::Index, {}, index});
            } else {
                fail(error, QStringLiteral("unexpected '%1' in brackets").arg(c));
                return false;
            }
            skipBlanks();
            // "[0,'a',*]" yields three selectors in that order; a trailing comma, as in "[0,]",
            // fails on the next pass because ']' cannot start a selector.
            if (eat(u']'))
                return true;
            if (!eat(u',')) {
                fail(error, atEnd() ? QStringLiteral("']' is missing")
                                    : QStringLiteral("unexpected '%1' in brackets").arg(peek()));
                return false;
            }
        }
    }

    std::optional<QString> parseQuoted(QString *error)
    {
        // Either quote may open the name, and only the same quote closes it, so "['it\"s']" keeps
        // the double quote.
        const QChar quote = m_p.at(m_i++);
        QString out;
        while (!atEnd()) {
            const QChar c = m_p.at(m_i++);
            if (c == quote)
                return out;
            if (c == u'\\') {
                if (atEnd())
                    break;
                const QChar e = m_p.at(m_i++);
                switch (e.unicode()) {
                case 'n': out += u'\n'; break;
                case 't': out += u'\t'; break;
                case 'r': out += u'\r'; break;
                case 'b': out += u'\b'; break;
                case 'f': out += u'\f'; break;
                case 'u': {
                    bool ok = false;
                    // mid returns fewer than four characters near the end of the text, so the
                    // length test below is also needed when the parse succeeds.
                    const uint code = m_p.mid(m_i, 4).toUInt(&ok, 16);
                    if (!ok || m_i + 4 > m_p.size()) {
                        fail(error, QStringLiteral("bad \\u escape"));
                        return std::nullopt;
                    }
                    out += QChar(char16_t(code));
                    m_i += 4;
                    break;
                }
                default: out += e; break;
                }
                continue;
            }
            out += c;
        }
        fail(error, QStringLiteral("unterminated quoted name"));
        return std::nullopt;
    }

    QString parseDottedName()
    {
        const qsizetype start = m_i;
        while (!atEnd()) {
            const QChar c = peek();
            // Letters, digits, '_', '-' and any non-ASCII character make up a dotted name, so
            // "$.first-name" reads "first-name".
            if (c.isLetterOrNumber() || c == u'_' || c == u'-' || c.unicode() > 0x7F)
                ++m_i;
            else
                break;
        }
        return m_p.mid(start, m_i - start);
    }

    void skipBlanks()
    {
        while (!atEnd() && peek().isSpace())
            ++m_i;
    }
    bool atEnd() const { return m_i >= m_p.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_p.at(m_i); }
    bool eat(QChar c)
    {
        // peek() returns a null QChar at the end, so the atEnd test keeps eat(QChar()) from
        // matching past the text.
        if (peek() != c || atEnd())
            return false;
        ++m_i;
        return true;
    }

    QString m_p;
    qsizetype m_i = 0;
};

// Pre-order walk that includes `v` itself; for {"a":{"a":1}}, "$..a" visits the root, {"a":1} and
// 1, matching {"a":1} and then 1.
void collectDescendants(const QJsonValue &v, QList<QJsonValue> &out)
{
    out.append(v);
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            collectDescendants(it.value(), out);
    } else if (v.isArray()) {
        for (const QJsonValue &child : v.toArray())
            collectDescendants(child, out);
    }
}

void applySelector(const Selector &s, const QJsonValue &node, QList<QJsonValue> &out)
{
    switch (s.kind) {
    case Selector::Name:
        if (node.isObject()) {
            const QJsonObject o = node.toObject();
            const auto it = o.constFind(s.name);
            if (it != o.constEnd())
                out.append(it.value());
        }
        break;
    case Selector::Index:
        if (node.isArray()) {
            const QJsonArray a = node.toArray();
            // A negative index counts from the end: -1 on a three-item array selects position 2;
            // indexes outside the array select nothing.
            const qint64 i = s.index < 0 ? a.size() + s.index : s.index;
            if (i >= 0 && i < a.size())
                out.append(a.at(i));
        }
        break;
    case Selector::Wildcard:
        if (node.isObject()) {
            // QJsonObject keeps its members sorted by key; that is the match order.
            const QJsonObject o = node.toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                out.append(it.value());
        } else if (node.isArray()) {
            for (const QJsonValue &child : node.toArray())
                out.append(child);
        }
        break;
    }
}

} // namespace

std::optional<QList<QJsonValue>> evaluateJsonPath(const QJsonValue &json, const QString &path,
                                                  QString *error)
{
    JsonPathParser parser(path);
    const std::optional<QList<Segment>> segments = parser.parse(error);
    if (!segments)
        return std::nullopt;
    // The node list starts as just the root; each segment replaces it with its matches, so once it
    // is empty every later segment yields nothing.
    QList<QJsonValue> nodes{json};
    for (const Segment &seg : *segments) {
        QList<QJsonValue> inputs;
        if (seg.descendants) {
            for (const QJsonValue &n : nodes)
                collectDescendants(n, inputs);
        } else {
            inputs = nodes;
        }
        QList<QJsonValue> next;
        // Results are grouped by input node first, then by selector, and duplicates are kept:
        // "$[0,0]" yields the first item twice.
        for (const QJsonValue &n : inputs)
            for (const Selector &s : seg.selectors)
                applySelector(s, n, next);
        nodes = next;
    }
    return nodes;
}

JsonFieldResult getJsonField(const QJsonValue &json, const QString &path, bool isForList)
{
    QString error;
    const std::optional<QList<QJsonValue>> matches = evaluateJsonPath(json, path, &error);
    if (!matches)
        return {std::nullopt, error};
    // No match gives neither a value nor an error, so callers can tell a missing field from a bad
    // expression.
    if (matches->isEmpty())
        return {};
    if (matches->size() == 1) {
        const QJsonValue v = matches->first();
        // An array that is the single match is returned unchanged, not nested inside another
        // array.
        if (isForList && !v.isArray())
            return {QJsonValue(QJsonArray{v}), {}};
        return {v, {}};
    }
    QJsonArray all;
    for (const QJsonValue &v : *matches)
        all.append(v);
    return {QJsonValue(all), {}};
}

// --- dates --------------------------------------------------------------------

namespace {

// Named skeletons that stand for the locale's own pattern instead of a
// literal pattern.
bool isNamedSkeleton(const QString &format)
{
    // Only these exact texts are expanded through the pattern generator; any other format is used
    // verbatim as an ICU pattern.
    static const QStringList skeletons = {
        "d", "E", "EEEE", "LLL", "LLLL", "M", "Md", "MEd", "MMM", "MMMd", "MMMEd", "MMMM",
        "MMMMd", "MMMMEEEEd", "QQQ", "QQQQ", "y", "yM", "yMd", "yMEd", "yMMM", "yMMMd",
        "yMMMEd", "yMMMM", "yMMMMd", "yMMMMEEEEd", "yQQQ", "yQQQQ", "H", "Hm", "Hms", "j",
        "jm", "jms", "jmv", "jmz", "jz", "m", "ms", "s"};
    return skeletons.contains(format);
}

QString formatRelative(const QDateTime &dateTime, const QString &locale, const QDateTime &now)
{
    // Relative times are given only in these languages; "fr" or "en_US" falls back to "en", while
    // "de_short" becomes "de" in the short style.
    static const QStringList withMessages = {"en", "ru", "es", "de", "zh_Hans"};
    QString language = locale;
    bool isShort = false;
    if (language.endsWith(QLatin1String("_short"))) {
        isShort = true;
        language.chop(6);
    }
    if (!withMessages.contains(language))
        language = QStringLiteral("en");

    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter fmt(icuLocale(language), nullptr,
                                       isShort ? UDAT_STYLE_SHORT : UDAT_STYLE_LONG,
                                       UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return QString();

    // Three hours in the past gives 10800 seconds: minutes 180, hours 3, so the result is -3
    // hours, which ICU words as a past time ("3 hours ago").
    const qint64 seconds = dateTime.secsTo(now); // positive: in the past
    const qint64 a = std::llabs(seconds);
    const int sign = seconds >= 0 ? -1 : 1;
    icu::UnicodeString out;
    // Anything within 45 seconds either way is worded as "now".
    if (a < 45) {
        fmt.format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, out, status);
    } else {
        double amount;
        URelativeDateTimeUnit unit;
        const double minutes = a / 60.0, hours = minutes / 60.0, days = hours / 24.0;
        // Each unit is used until the next one makes sense: 50 minutes rounds to 1 hour; 40 days
        // becomes round(40/30) = 1 month; 500 days becomes round(500/365) = 1 year. Months are
        // counted as 30 days and years as 365, and the amount is never below 1.
        if (minutes < 45) {
            amount = std::max(1.0, std::round(minutes));
            unit = UDAT_REL_UNIT_MINUTE;
        } else if (hours < 24) {
            amount = std::max(1.0, std::round(hours));
            unit = UDAT_REL_UNIT_HOUR;
        } else if (days < 30) {
            amount = std::max(1.0, std::round(days));
            unit = UDAT_REL_UNIT_DAY;
        } else if (days < 365) {
            amount = std::max(1.0, std::round(days / 30));
            unit = UDAT_REL_UNIT_MONTH;
        } else {
            amount = std::max(1.0, std::round(days / 365));
            unit = UDAT_REL_UNIT_YEAR;
        }
        fmt.formatNumeric(sign * amount, unit, out, status);
    }
    // Any ICU failure, in either branch, gives an empty text.
    return U_FAILURE(status) ? QString() : fromIcu(out);
}

} // namespace

QString dateTimeFormat(const QString &format, const std::optional<QDateTime> &dateTime,
                       const QString &locale)
{
    // Only "relative" needs the time now; reading the local time costs a
    // stat of the zone file each time.
    return dateTimeFormat(format, dateTime, locale,
                          format == QLatin1String("relative") ? QDateTime::currentDateTime() : QDateTime());
}

QString dateTimeFormat(const QString &format, const std::optional<QDateTime> &dateTime,
                       const QString &locale, const QDateTime &now)
{
    // Both a missing value and an invalid QDateTime give "".
    if (!dateTime || !dateTime->isValid())
        return QString();
    if (format == QLatin1String("relative"))
        return formatRelative(*dateTime, locale, now);

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale loc = icuLocale(locale);
    icu::UnicodeString pattern = toIcu(format);
    if (isNamedSkeleton(format)) {
        std::unique_ptr<icu::DateTimePatternGenerator> gen(
            icu::DateTimePatternGenerator::createInstance(loc, status));
        if (U_FAILURE(status))
            return QString();
        // A skeleton such as "MMMEd" is replaced by the locale's own arrangement of those fields
        // before formatting.
        pattern = gen->getBestPattern(pattern, status);
        if (U_FAILURE(status))
            return QString();
    }
    icu::SimpleDateFormat fmt(pattern, loc, status);
    if (U_FAILURE(status))
        return QString();
    // Format in the date-time's own offset (UTC stays UTC, local stays local).
    fmt.adoptTimeZone(new icu::SimpleTimeZone(dateTime->offsetFromUtc() * 1000, "QDateTime"));
    icu::UnicodeString out;
    // The instant is passed as milliseconds since the epoch, which is what UDate holds.
    fmt.format(UDate(dateTime->toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

// --- numbers ------------------------------------------------------------------

QString formatNumber(std::optional<double> value, const QString &pattern, const QString &locale)
{
    if (!value)
        return QString();
    QString p = pattern;
    // An unterminated quote runs to the end of the pattern ("#'%" is a literal
    // percent sign after the number); ICU wants it closed.
    if (p.count(u'\'') % 2 == 1)
        p += u'\'';
    UErrorCode status = U_ZERO_ERROR;
    // The symbols supply the locale's decimal and grouping separators; the pattern itself is not
    // localised.
    icu::DecimalFormatSymbols symbols(icuLocale(locale), status);
    QString result;
    if (U_SUCCESS(status)) {
        icu::DecimalFormat fmt(toIcu(p), symbols, status);
        if (U_SUCCESS(status)) {
            // Rounding half up makes 2.5 with pattern "#" give "3", where ICU's default half-even
            // rounding would give "2".
            fmt.setRoundingMode(icu::DecimalFormat::kRoundHalfUp);
            icu::UnicodeString out;
            fmt.format(*value, out);
            result = fromIcu(out);
        }
    }
    // An empty result covers both an ICU failure and a pattern that prints nothing; 17 significant
    // digits keep the double's value.
    if (result.isEmpty())
        result = QString::number(*value, 'g', 17);
    return result;
}

// --- URLs ---------------------------------------------------------------------

namespace {
UrlOpener &urlOpener()
{
    // An empty opener is the default, which launchURL treats as "use QDesktopServices".
    static UrlOpener opener;
    return opener;
}
} // namespace

void setUrlOpenerForTesting(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

bool isLaunchableUrl(const QUrl &url)
{
    // Whatever isWebAddress accepts is launched with no further scheme test.
    if (isWebAddress(url))
        return true;
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // Messenger deep links: they hand the text to an installed messenger.
    static const QStringList messengers = {"tg", "whatsapp", "viber", "mailto"};
    return messengers.contains(scheme) && !url.toString().mid(scheme.size() + 1).isEmpty();
}

bool launchURL(const QString &url)
{
    // Surrounding blanks are removed, and strict parsing rejects text that tolerant mode would
    // repair, so such text fails here.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid()) {
        qWarning().noquote() << "Could not launch" << url << ":" << parsed.errorString();
        return false;
    }
    if (!isLaunchableUrl(parsed)) {
        qWarning().noquote() << "Refusing to launch" << url
                             << ": only web addresses and messenger links are opened";
        return false;
    }
    const UrlOpener &opener = urlOpener();
    // Only the call that actually opens the URL goes through the replaceable opener; both checks
    // above still apply under test.
    const bool opened = opener ? opener(parsed) : QDesktopServices::openUrl(parsed);
    if (!opened)
        qWarning().noquote() << "Could not launch" << parsed.toString();
    return opened;
}

// --- layout and fields --------------------------------------------------------

bool responsiveVisibility(int windowWidth)
{
    return windowWidth >= 479 && windowWidth >= 767;
}

bool responsiveVisibility(const QWidget *context)
{
    if (!context)
        return false;
    // Measures the top-level window holding the widget, not the widget itself; a null context
    // counts as not visible.
    return responsiveVisibility(context->window()->width());
}

QWidget *addWalkthrough(QWidget *widget, const QString &key, const QObject *controller)
{
    // The controller is only checked for presence; the key is stored as a property on the widget
    // and nothing else is changed.
    if (widget && controller)
        widget->setProperty("walkthroughKey", key);
    return widget;
}

QString textOf(const QLineEdit *controller)
{
    return controller ? controller->text() : QString();
}

QString textOf(const QPlainTextEdit *controller)
{
    return controller ? controller->toPlainText() : QString();
}

QList<std::pair<QString, QVariant>> withoutNulls(const QList<std::pair<QString, QVariant>> &entries)
{
    QList<std::pair<QString, QVariant>> out;
    for (const auto &entry : entries)
        if (entry.second.isValid() && !entry.second.isNull())
            out.append(entry);
    return out;
}
