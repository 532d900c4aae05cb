// Builder utilities and the launcher's custom functions.
#include <QtTest>

#include "launcher/quorvin/custom_functions.h"
#include "qv_commons/quorvin_util.h"
#include "launcher/backend/schema/structs/version_struct.h"

#include <QJsonDocument>

namespace {
// Wraps the text in an array so scalars parse too: "5" → "[5]" → 5. On invalid text the array is
// empty, and at(0) gives Undefined.
QJsonValue json(const char *text)
{
    // Wrap so scalars parse too.
    const QByteArray doc = QByteArray("[") + text + "]";
    return QJsonDocument::fromJson(doc).array().at(0);
}

QString compact(const std::optional<QJsonValue> &v)
{
    if (!v)
        return QStringLiteral("<none>");
    return QString::fromUtf8(QJsonDocument(QJsonArray{*v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}
} // namespace

// Each private slot is one Qt Test case. Slots ending in _data supply the rows for the case of the
// same name.
class TestUtils : public QObject
{
    Q_OBJECT
private slots:
    void formatBytes_data();
    void formatBytes();
    void castToInteger_data();
    void castToInteger();
    void castToOtherTypes();
    void jsonField_data();
    void jsonField();
    void jsonFieldErrors_data();
    void jsonFieldErrors();
    void datePatterns_data();
    void datePatterns();
    void relativeTime_data();
    void relativeTime();
    void numberPatterns_data();
    void numberPatterns();
    void isoDates_data();
    void isoDates();
    void launchUrl_data();
    void launchUrl();
    void smallHelpers();
    void versionHelpers();
};

// Units step by 1024. An exact multiple has no decimal, and anything else keeps one: 1536/1024 →
// "1.5 Kb", and 1075/1024 = 1.0498 → "1.0 Kb". 2684354560 is 2.5 × 2^30, so it gives "2.5 Gb". Pb
// is the top unit, so 2^60 gives "1024 Pb". Zero and negative inputs give "0b" with no space.
void TestUtils::formatBytes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    const qint64 pb = qint64(1) << 50;
    QTest::newRow("zero") << qint64(0) << "0b";
    QTest::newRow("negative") << qint64(-5) << "0b";
    QTest::newRow("one") << qint64(1) << "1 b";
    QTest::newRow("1023") << qint64(1023) << "1023 b";
    QTest::newRow("1024") << qint64(1024) << "1 Kb";
    QTest::newRow("1075 keeps one decimal") << qint64(1075) << "1.0 Kb";
    QTest::newRow("1536") << qint64(1536) << "1.5 Kb";
    QTest::newRow("1 Mb") << qint64(1048576) << "1 Mb";
    QTest::newRow("2.5 Gb") << qint64(2684354560) << "2.5 Gb";
    QTest::newRow("1 Pb") << pb << "1 Pb";
    QTest::newRow("stays in Pb") << (qint64(1) << 60) << "1024 Pb";
}

void TestUtils::formatBytes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(::formatBytes(bytes), text);
}

// A whole-valued double such as 5.0 converts. A fraction, a value outside qint64, a string or an
// object is an error. 2^63 is one past the qint64 maximum. 9007199254740993 is 2^53 + 1, which a
// double cannot hold exactly, so an exact result shows that the value did not go through a double.
void TestUtils::castToInteger_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected"); // value, "<none>" or "error"
    QTest::newRow("5") << "5" << "5";
    QTest::newRow("5.0") << "5.0" << "5";
    QTest::newRow("negative") << "-42" << "-42";
    QTest::newRow("5.5 is a type error") << "5.5" << "error";
    QTest::newRow("1e300 is out of range") << "1e300" << "error";
    QTest::newRow("-1e300") << "-1e300" << "error";
    QTest::newRow("2^63 does not fit") << "9223372036854775808" << "error";
    QTest::newRow("large exact") << "9007199254740993" << "9007199254740993";
    QTest::newRow("text") << "\"5\"" << "error";
    QTest::newRow("object") << "{}" << "error";
    QTest::newRow("null") << "null" << "<none>";
}

// There are three outcomes. An error has no value. JSON null has neither an error nor a value. A
// success has a value and no error.
void TestUtils::castToInteger()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const auto r = castToType<qint64>(json(input.toUtf8().constData()));
    if (expected == QLatin1String("error")) {
        QVERIFY(r.hasError());
        QVERIFY(!r.value);
    } else if (expected == QLatin1String("<none>")) {
        QVERIFY(!r.hasError());
        QVERIFY(!r.value);
    } else {
        QVERIFY2(!r.hasError(), qPrintable(r.error));
        QCOMPARE(QString::number(*r.value), expected);
    }
}

// No type coerces across JSON kinds: "5" is not a double and "true" is not a bool. 3000000000 is
// above the int maximum of 2^31-1. An empty optional, like null, gives no value and no error.
void TestUtils::castToOtherTypes()
{
    auto d = castToType<double>(json("5"));
    QVERIFY(d.value && *d.value == 5.0);
    QVERIFY(castToType<double>(json("\"5\"")).hasError());
    QVERIFY(castToType<int>(json("3000000000")).hasError());
    QCOMPARE(*castToType<int>(json("7.0")).value, 7);
    QCOMPARE(*castToType<QString>(json("\"a\"")).value, QStringLiteral("a"));
    QVERIFY(castToType<QString>(json("{\"a\":1}")).hasError());
    QVERIFY(castToType<bool>(json("\"true\"")).hasError());
    QCOMPARE(*castToType<bool>(json("false")).value, false);
    QVERIFY(castToType<QJsonArray>(json("{}")).hasError());
    QVERIFY(!castToType<QJsonObject>(json("null")).value);
    QVERIFY(!castToType<QString>(std::optional<QJsonValue>{}).value);
}

// A JSONPath subset. A missing member gives no value, but a null member counts as a match. Several
// matches come back as one array. With isForList set, a single match is wrapped in a list, and a
// list is returned as it is. Negative indexes count from the end, so [-1] → 3. An index out of
// range, a wildcard over an empty list or a name on a list gives no value.
void TestUtils::jsonField_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("isForList");
    QTest::addColumn<QString>("expected");
    const QString answer = QStringLiteral(
        R"({"error":"bad pin","releases":[{"version":"1.0"},{"version":"2.0"}],)"
        R"("n":7,"list":[1,2,3],"odd key":{"a.b":true},"empty":[],"nul":null})");
    QTest::newRow("root") << "5" << "$" << false << "5";
    QTest::newRow("member") << answer << "$.error" << false << "\"bad pin\"";
    QTest::newRow("missing") << answer << "$.nothing" << false << "<none>";
    QTest::newRow("missing for list") << answer << "$.nothing" << true << "<none>";
    QTest::newRow("null member is a match") << answer << "$.nul" << false << "null";
    QTest::newRow("list as is") << answer << "$.releases" << true << R"([{"version":"1.0"},{"version":"2.0"}])";
    QTest::newRow("single as list") << answer << "$.n" << true << "[7]";
    QTest::newRow("single list stays") << answer << "$.list" << true << "[1,2,3]";
    QTest::newRow("index") << answer << "$.releases[1].version" << false << "\"2.0\"";
    QTest::newRow("negative index") << answer << "$.list[-1]" << false << "3";
    QTest::newRow("index out of range") << answer << "$.list[9]" << false << "<none>";
    QTest::newRow("wildcard gives all matches") << answer << "$.releases[*].version" << false << R"(["1.0","2.0"])";
    QTest::newRow("dotted wildcard") << answer << "$.list.*" << false << "[1,2,3]";
    QTest::newRow("bracket names") << answer << "$['odd key'][\"a.b\"]" << false << "true";
    QTest::newRow("union") << answer << "$.list[0,2]" << false << "[1,3]";
    QTest::newRow("descendants") << answer << "$..version" << false << R"(["1.0","2.0"])";
    QTest::newRow("wildcard on empty") << answer << "$.empty[*]" << false << "<none>";
    QTest::newRow("member of a list") << answer << "$.list.a" << false << "<none>";
}

void TestUtils::jsonField()
{
    QFETCH(QString, document);
    QFETCH(QString, path);
    QFETCH(bool, isForList);
    QFETCH(QString, expected);
    const JsonFieldResult r = getJsonField(json(document.toUtf8().constData()), path, isForList);
    QVERIFY2(!r.hasError(), qPrintable(r.error));
    QCOMPARE(compact(r.value), expected);
}

void TestUtils::jsonFieldErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("no root") << "error";
    QTest::newRow("empty") << "";
    QTest::newRow("unclosed bracket") << "$.a[0";
    QTest::newRow("unclosed quote") << "$['a]";
    QTest::newRow("dot without name") << "$.";
    QTest::newRow("junk") << "$.a b";
    QTest::newRow("bad selector") << "$[?(@.a)]";
}

// Each malformed path must give no value and an error mentioning "Invalid JSONPath".
void TestUtils::jsonFieldErrors()
{
    QFETCH(QString, path);
    const JsonFieldResult r = getJsonField(json(R"({"a":[1]})"), path);
    QVERIFY(r.hasError());
    QVERIFY(!r.value);
    QVERIFY2(r.error.contains(QStringLiteral("Invalid JSONPath")), qPrintable(r.error));
}

void TestUtils::datePatterns_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    // Friday 5 January 2024, 09:07:03 UTC.
    QTest::newRow("dd.MM.yyyy") << "dd.MM.yyyy" << "en" << "05.01.2024";
    QTest::newRow("d.MM.yyyy") << "d.MM.yyyy" << "ru" << "5.01.2024";
    QTest::newRow("HH:mm:ss") << "HH:mm:ss" << "de" << "09:07:03";
    QTest::newRow("MMMEd en") << "MMMEd" << "en" << "Fri, Jan 5";
    QTest::newRow("MMMEd de") << "MMMEd" << "de" << "Fr., 5. Jan.";
    QTest::newRow("MMMEd ru") << "MMMEd" << "ru" << "пт, 5 янв.";
    QTest::newRow("MMMEd es") << "MMMEd" << "es" << "vie, 5 ene";
    QTest::newRow("MMMEd zh_Hans") << "MMMEd" << "zh_Hans" << "1月5日周五";
    QTest::newRow("MMMEd pt") << "MMMEd" << "pt" << "sex., 5 de jan.";
    QTest::newRow("month name pattern") << "d MMMM" << "pt" << "5 janeiro";
}

// A missing date gives an empty string whatever the pattern or locale.
void TestUtils::datePatterns()
{
    QFETCH(QString, format);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    const QDateTime at(QDate(2024, 1, 5), QTime(9, 7, 3), Qt::UTC);
    QCOMPARE(dateTimeFormat(format, at, locale), text);
    QCOMPARE(dateTimeFormat(format, std::nullopt, locale), QString());
}

// The Russian rows need separate plural forms: 21 takes the form used after numbers ending in 1,
// and 5 takes the form for many. pt and unknown locales fall back to English.
void TestUtils::relativeTime_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("secondsAgo");
    QTest::addColumn<QString>("text");
    QTest::newRow("en minutes") << "en" << 5 * 60 << "5 minutes ago";
    QTest::newRow("en hours") << "en" << 3 * 3600 << "3 hours ago";
    QTest::newRow("en days") << "en" << 2 * 86400 << "2 days ago";
    QTest::newRow("en future") << "en" << -10 * 60 << "in 10 minutes";
    QTest::newRow("en_short") << "en_short" << 5 * 60 << "5 min. ago";
    QTest::newRow("ru plural") << "ru" << 5 * 60 << "5 минут назад";
    QTest::newRow("ru one") << "ru" << 21 * 60 << "21 минуту назад";
    QTest::newRow("de") << "de" << 5 * 60 << "vor 5 Minuten";
    QTest::newRow("es") << "es" << 3 * 3600 << "hace 3 horas";
    QTest::newRow("zh_Hans") << "zh_Hans" << 5 * 60 << "5分钟前";
    QTest::newRow("pt falls back to English") << "pt" << 5 * 60 << "5 minutes ago";
    QTest::newRow("unknown falls back to English") << "fr" << 5 * 60 << "5 minutes ago";
}

void TestUtils::relativeTime()
{
    QFETCH(QString, locale);
    QFETCH(int, secondsAgo);
    QFETCH(QString, text);
    const QDateTime now(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    // now is passed in, so the output does not depend on the clock. A negative secondsAgo puts the
    // time in the future.
    QCOMPARE(dateTimeFormat(QStringLiteral("relative"), now.addSecs(-secondsAgo), locale, now), text);
}

// "#" rounds to a whole number with half up: 36.5 → 37. A quoted '% is a literal, so 87 → "87%". A
// bare % multiplies by 100: 0.425 → 42.5 → "43%". Group separators follow the locale: "." for de,
// "," for en and no-break space U+00A0 for ru.
void TestUtils::numberPatterns_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("temperature") << 36.6 << "# C" << "en" << "37 C";
    QTest::newRow("temperature half up") << 36.5 << "# C" << "ru" << "37 C";
    QTest::newRow("battery literal percent") << 87.0 << "#'%" << "en" << "87%";
    QTest::newRow("battery de") << 87.0 << "#'%" << "de" << "87%";
    QTest::newRow("fraction percent") << 0.425 << "#%" << "en" << "43%";
    QTest::newRow("fraction percent zh") << 0.5 << "#%" << "zh_Hans" << "50%";
    QTest::newRow("grouping de") << 1234567.0 << "#,##0" << "de" << "1.234.567";
    QTest::newRow("grouping en") << 1234567.0 << "#,##0" << "en" << "1,234,567";
    QTest::newRow("grouping ru") << 1234567.0 << "#,##0" << "ru" << QString::fromUtf8("1\u00a0234\u00a0567");
}

void TestUtils::numberPatterns()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QCOMPARE(formatNumber(value, pattern, locale), text);
    QCOMPARE(formatNumber(std::nullopt, pattern, locale), QString());
}

// Offsets are subtracted to reach UTC: 10:20 at -01:30 is 11:50Z. Digits past milliseconds are
// cut: .123456 → .123. A date alone is local midnight. 2023 is not a leap year, so 29 February is
// refused.
void TestUtils::isoDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc"); // ISO with ms in UTC, "<none>", or "local:" + local ISO
    QTest::newRow("Z with fraction") << "2024-01-05T10:20:30.123Z" << "2024-01-05T10:20:30.123Z";
    QTest::newRow("offset") << "2024-01-05T10:20:30+02:00" << "2024-01-05T08:20:30.000Z";
    QTest::newRow("negative offset no colon") << "2024-01-05 10:20-0130" << "2024-01-05T11:50:00.000Z";
    QTest::newRow("micro fraction") << "2024-01-05T10:20:30.123456Z" << "2024-01-05T10:20:30.123Z";
    QTest::newRow("date only is local") << "2024-01-05" << "local:2024-01-05T00:00:00.000";
    QTest::newRow("basic form") << "20240105T102030Z" << "2024-01-05T10:20:30.000Z";
    QTest::newRow("bad month") << "2024-13-05" << "<none>";
    QTest::newRow("bad day") << "2023-02-29" << "<none>";
    QTest::newRow("words") << "yesterday" << "<none>";
    QTest::newRow("empty") << "" << "<none>";
}

// Local results are compared without conversion, so the check holds in any time zone of the
// machine.
void TestUtils::isoDates()
{
    QFETCH(QString, text);
    QFETCH(QString, utc);
    const std::optional<QDateTime> d = getDateTime(text);
    if (utc == QLatin1String("<none>")) {
        QVERIFY(!d);
    } else if (utc.startsWith(QLatin1String("local:"))) {
        QVERIFY(d);
        QCOMPARE(d->timeSpec(), Qt::LocalTime);
        QCOMPARE(d->toString(Qt::ISODateWithMs), utc.mid(6));
    } else {
        QVERIFY(d);
        QCOMPARE(d->toUTC().toString(Qt::ISODateWithMs), utc);
    }
}

// Only http, https, tg and whatsapp open. Any other scheme, a Windows path and an http URL with no
// host are refused.
void TestUtils::launchUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://example.com/support?q=1" << true;
    QTest::newRow("http") << "http://192.0.2.1:8080/" << true;
    QTest::newRow("telegram") << "tg://resolve?domain=venue_help" << true;
    QTest::newRow("whatsapp") << "whatsapp://send?phone=123" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("custom scheme") << "ms-settings:network" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("relative path") << "C:/Windows/system32/cmd.exe" << false;
    QTest::newRow("http without host") << "http:///x" << false;
    QTest::newRow("unparsable") << "http://exa mple.com/%zz" << false;
    QTest::newRow("empty") << "" << false;
}

// The lambda records each URL handed to the opener, so nothing really opens. A refused URL must
// log one warning and never reach the opener.
void TestUtils::launchUrl()
{
    QFETCH(QString, url);
    QFETCH(bool, opens);
    QList<QUrl> opened;
    setUrlOpenerForTesting([&](const QUrl &u) {
        opened << u;
        return true;
    });
    if (!opens)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^(Refusing to|Could not) launch")));
    QCOMPARE(launchURL(url), opens);
    QCOMPARE(opened.size(), opens ? 1 : 0);

    // A handler that reports failure makes launchURL report it too.
    setUrlOpenerForTesting([](const QUrl &) { return false; });
    if (opens) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not launch")));
        QVERIFY(!launchURL(url));
    }
    // Cleared so no handler outlives this test. The first lambda captures the local list by
    // reference.
    setUrlOpenerForTesting({});
}

void TestUtils::smallHelpers()
{
    // The expected text includes the trailing newline and the two spaces.
    QCOMPARE(holvaneGamesConfig(QStringLiteral("192.0.2.10:7777")),
             QStringLiteral("IpAdress=192.0.2.10:7777\n  "));

    // divide puts the separator between neighbouring elements only: {1,2,3} with 0 → {1,0,2,0,3}.
    // A single element and an empty list come back unchanged.
    QCOMPARE(divide(QList<int>{1, 2, 3}, 0), (QList<int>{1, 0, 2, 0, 3}));
    QCOMPARE(divide(QList<int>{1}, 0), (QList<int>{1}));
    QVERIFY(divide(QList<int>{}, 0).isEmpty());
    QCOMPARE(addToStart(QList<int>{2}, 1), (QList<int>{1, 2}));
    QCOMPARE(addToEnd(QList<int>{2}, 3), (QList<int>{2, 3}));
    QCOMPARE(withoutNulls(QList<std::optional<int>>{1, std::nullopt, 3}), (QList<int>{1, 3}));

    const QStringList dates = {"2024-01-05", "2023-12-31", "2024-02-01"};
    // The order is descending by key. ISO date strings sort the same as the dates they name.
    QCOMPARE(sortedList(dates, [](const QString &s) { return s; }),
             (QStringList{"2024-02-01", "2024-01-05", "2023-12-31"}));

    // An empty string counts as missing and takes the default, while 0 and false are kept.
    QCOMPARE(valueOrDefault(std::optional<QString>(QString()), QStringLiteral("d")), QStringLiteral("d"));
    QCOMPARE(valueOrDefault(std::optional<int>(0), 5), 0);
    QCOMPARE(valueOrDefault(std::optional<bool>(false), true), false);

    // 767 is the first visible width. The widget form uses the top-level window's width, so
    // resizing only the window changes the child's result.
    QVERIFY(!responsiveVisibility(766));
    QVERIFY(responsiveVisibility(767));
    QWidget window;
    window.resize(766, 500);
    auto *child = new QWidget(&window);
    QVERIFY(!responsiveVisibility(child));
    window.resize(1024, 800);
    QVERIFY(responsiveVisibility(child));

    // safeSetState on a closed screen runs nothing.
    int runs = 0;
    QPointer<QWidget> screen = new QWidget;
    safeSetState<QWidget>(screen, [&] { ++runs; });
    QCOMPARE(runs, 1);
    // Deleting the widget nulls the QPointer, so the next call must skip the function.
    delete screen.data();
    safeSetState<QWidget>(screen, [&] { ++runs; });
    QCOMPARE(runs, 1);
}

// The result is true only when every version's system name is in the viewed list. Order and
// repeats do not matter, and an empty version list gives false.
void TestUtils::versionHelpers()
{
    VersionStruct a, b, unnamed;
    a.setSystemName(QStringLiteral("A"));
    b.setSystemName(QStringLiteral("B"));
    QVERIFY(!isVersionsViewed({}, {}));
    QVERIFY(!isVersionsViewed({}, {QStringLiteral("A")}));
    QVERIFY(isVersionsViewed({a, b}, {QStringLiteral("B"), QStringLiteral("A")}));
    QVERIFY(isVersionsViewed({a, b, a}, {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("A")}));
    QVERIFY(!isVersionsViewed({a, b}, {QStringLiteral("A")}));
    QVERIFY(!isVersionsViewed({unnamed}, {QStringLiteral("A")}));
    QVERIFY(isVersionsViewed({unnamed}, {QString()}));

    VersionStruct v;
    v.setVersion(QStringLiteral("2.1"));
    v.setZoneManifestUrl(QStringLiteral("https://example.com/zone.json"));
    // Fields that are set are copied as they are.
    const VersionStruct copy = getVersionCopy(v);
    QCOMPARE(copy.version(), QStringLiteral("2.1"));
    QCOMPARE(copy.zoneManifestUrl(), v.zoneManifestUrl());
    // Absent fields come back set to their defaults.
    QVERIFY(copy.hasSystemName() && copy.systemName().isEmpty());
    QVERIFY(copy.hasIsSynchronized() && !copy.isSynchronized());
    QVERIFY(copy.hasReleaseDate() && copy.hasChangelog() && copy.hasGeneralManifestUrl());
}

QTEST_MAIN(TestUtils)
#include "test_utils.moc"
