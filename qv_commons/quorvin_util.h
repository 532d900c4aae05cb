#pragma once
// Small helpers every screen, record reader and service shares: JSON and type
// conversions (errors as values), date and number formatting, opening a URL,
// list and map helpers and the side rail's width test.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>

class QLineEdit;
class QPlainTextEdit;

// The result of a conversion that can fail: no value and no error means the
// input was none (JSON null or undefined); an error means a wrong type.
template<typename T>
struct ConversionResult
{
    std::optional<T> value;
    QString error;

    bool hasError() const { return !error.isEmpty(); }
    bool hasValue() const { return value.has_value(); }
    T valueOr(const T &fallback) const { return value.value_or(fallback); }
    static ConversionResult fail(const QString &e) { return {std::nullopt, e}; }
};

// --- castToType -------------------------------------------------------------
// Integers accept numbers whose integer part equals them (5, 5.0); reals accept
// any number; other types must already be of their JSON kind. Null or
// undefined gives no value. Never throws; a number outside the 64-bit range
// (1e300) is an error.
template<typename T>
ConversionResult<T> castToType(const QJsonValue &value);

template<> ConversionResult<double> castToType<double>(const QJsonValue &value);
template<> ConversionResult<qint64> castToType<qint64>(const QJsonValue &value);
template<> ConversionResult<int> castToType<int>(const QJsonValue &value);
template<> ConversionResult<bool> castToType<bool>(const QJsonValue &value);
template<> ConversionResult<QString> castToType<QString>(const QJsonValue &value);
template<> ConversionResult<QJsonObject> castToType<QJsonObject>(const QJsonValue &value);
template<> ConversionResult<QJsonArray> castToType<QJsonArray>(const QJsonValue &value);
template<> ConversionResult<QJsonValue> castToType<QJsonValue>(const QJsonValue &value);

template<typename T>
ConversionResult<T> castToType(const std::optional<QJsonValue> &value)
{
    if (!value)
        return {};
    return castToType<T>(*value);
}

// --- getJsonField -----------------------------------------------------------
// Result of a JSONPath lookup: no value when nothing matched, an error when
// the expression could not be parsed.
struct JsonFieldResult
{
    std::optional<QJsonValue> value;
    QString error;

    bool hasError() const { return !error.isEmpty(); }
    bool hasValue() const { return value.has_value(); }
};

// Evaluates a JSONPath expression on `json`: the root "$", member names
// (".name", "['name']", "[\"name\"]"), array indexes ("[0]", "[-1]") and the
// wildcard (".*", "[*]"). One match gives its value; two or more give an array
// of their values in match order. With isForList a single match that is not
// an array comes back as an array of that one value.
JsonFieldResult getJsonField(const QJsonValue &json, const QString &path, bool isForList = false);
// All matches of the expression, in match order (the engine behind getJsonField).
std::optional<QList<QJsonValue>> evaluateJsonPath(const QJsonValue &json, const QString &path,
                                                  QString *error = nullptr);

// --- formatting -------------------------------------------------------------
// "" when dateTime is none. "relative" gives a relative time from now in
// `locale` (English for a locale without its own texts; "<lang>_short" gives
// the short form). Any other format is a CLDR date pattern, or a named
// skeleton such as "MMMEd" expanded to the locale's own pattern.
QString dateTimeFormat(const QString &format, const std::optional<QDateTime> &dateTime,
                       const QString &locale);
// The same with a fixed "now", for relative times that must not drift.
QString dateTimeFormat(const QString &format, const std::optional<QDateTime> &dateTime,
                       const QString &locale, const QDateTime &now);

// "" when value is none; otherwise the value by a CLDR decimal pattern such as
// "# C", "#'%" or "#%"; the plain text of the value when the pattern gives "".
QString formatNumber(std::optional<double> value, const QString &pattern,
                     const QString &locale = QStringLiteral("en"));

// --- launchURL --------------------------------------------------------------
// Opens a web address (http, https) or a messenger link (tg:, whatsapp:, ...)
// with the platform's default handler. Anything else, and text that is not a
// URL, is refused with a console line. Returns whether the URL was opened.
bool launchURL(const QString &url);
// The schemes launchURL hands to the platform.
bool isLaunchableUrl(const QUrl &url);
// The seam behind launchURL: tests install a recorder instead of the desktop
// handler. Passing an empty function restores the default.
using UrlOpener = std::function<bool(const QUrl &)>;
void setUrlOpenerForTesting(UrlOpener opener);

// --- language and layout ----------------------------------------------------

// True when the window holding `context` is at least 767 logical pixels wide.
bool responsiveVisibility(const QWidget *context);
bool responsiveVisibility(int windowWidth);

// --- small value helpers ----------------------------------------------------
inline QString valueOrDefault(const std::optional<QString> &value, const QString &defaultValue)
{
    return value && !value->isEmpty() ? *value : defaultValue;
}
template<typename T>
T valueOrDefault(const std::optional<T> &value, const T &defaultValue)
{
    return value ? *value : defaultValue;
}

// The text of an input field, "" when there is none.
QString textOf(const QLineEdit *controller);
QString textOf(const QPlainTextEdit *controller);

// Runs fn and then refresh on the screen only while it still exists; once the
// screen is gone neither runs.
template<typename Screen>
void safeSetState(const QPointer<Screen> &screen, const std::function<void()> &fn,
                  const std::function<void(Screen *)> &refresh = {})
{
    if (!screen)
        return;
    if (fn)
        fn();
    if (!screen)
        return;
    if (refresh)
        refresh(screen.data());
}

// Marks `widget` as a target of a coach-mark walkthrough under `key` (the
// property "walkthroughKey"); without a controller the widget is left as is.
QWidget *addWalkthrough(QWidget *widget, const QString &key, const QObject *controller);

// --- list and map helpers ---------------------------------------------------
template<typename T>
QList<T> withoutNulls(const QList<std::optional<T>> &items)
{
    QList<T> out;
    for (const auto &item : items)
        if (item)
            out.append(*item);
    return out;
}

// Entries whose value is not none, in the same key order.
template<typename T>
QList<std::pair<QString, T>> withoutNulls(const QList<std::pair<QString, std::optional<T>>> &entries)
{
    QList<std::pair<QString, T>> out;
    for (const auto &[key, value] : entries)
        if (value)
            out.append({key, *value});
    return out;
}

// Entries of an ordered key/QVariant list whose value holds something.
QList<std::pair<QString, QVariant>> withoutNulls(const QList<std::pair<QString, QVariant>> &entries);

// `separator` between every two neighbours; the same separator each time.
template<typename T>
QList<T> divide(const QList<T> &items, const T &separator)
{
    QList<T> out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.append(separator);
        out.append(items.at(i));
    }
    return out;
}

template<typename T>
QList<std::pair<qsizetype, T>> enumerate(const QList<T> &items)
{
    QList<std::pair<qsizetype, T>> out;
    for (qsizetype i = 0; i < items.size(); ++i)
        out.append({i, items.at(i)});
    return out;
}

template<typename T>
QList<T> addToStart(const QList<T> &items, const T &item)
{
    QList<T> out{item};
    out.append(items);
    return out;
}

template<typename T>
QList<T> addToEnd(const QList<T> &items, const T &item)
{
    QList<T> out = items;
    out.append(item);
    return out;
}

// Sorted by a text key, highest first (texts compared by code units).
template<typename T, typename KeyOf>
QList<T> sortedList(const QList<T> &items, KeyOf keyOf)
{
    QList<T> out = items;
    std::stable_sort(out.begin(), out.end(), [&](const T &a, const T &b) {
        return QString::compare(keyOf(a), keyOf(b), Qt::CaseSensitive) > 0;
    });
    return out;
}
