/*
 * Checks the ordered JSON writer. writeOrderedJsonObject emits fields in the order of the given
 * list rather than sorted, and it escapes control characters, quotes and backslashes so that Qt's
 * own parser reads the strings back unchanged. The indented writer keeps the same order and its
 * output still parses.
 */
#include "qv_commons/ordered_json.h"

#include <QJsonDocument>
#include <QtTest>

class TestOrderedJson : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keepsKeyOrder()
    {
        // The keys z, a, m are not in alphabetical order. QJsonObject sorts its keys, so matching
        // this compact text shows the order comes from the field list.
        const QString text = writeOrderedJsonObject(
            {{QStringLiteral("z"), QStringLiteral("1")}, {QStringLiteral("a"), 2}, {QStringLiteral("m"), true}});
        QCOMPARE(text, QStringLiteral(R"({"z":"1","a":2,"m":true})"));
    }
    void escapesEveryControlCharacter()
    {
        QString all;
        // These are all code points 0 to 0x1F, which JSON may not carry raw inside a string,
        // followed by a quote, a backslash and plain text.
        for (int c = 0; c < 0x20; ++c)
            all += QChar(c);
        all += QStringLiteral("\"\\end");
        const QString text = writeOrderedJsonObject({{QStringLiteral("k"), all}});
        QJsonParseError error;
        const auto doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        // This is a round trip through QJsonDocument. A parse error, or a string that comes back
        // different, means a character was written unescaped or escaped wrongly.
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.object().value(QStringLiteral("k")).toString(), all);
    }
    void indentedFormReadsBack()
    {
        const OrderedJsonFields fields{{QStringLiteral("b"), QJsonArray{1, 2}}, {QStringLiteral("a"), QStringLiteral("x")}};
        const QString text = writeOrderedJsonObjectIndented(fields);
        // Order is checked by where the quoted keys sit in the text, because the parsed object
        // would sort them and hide it.
        QVERIFY(text.indexOf(QLatin1String("\"b\"")) < text.indexOf(QLatin1String("\"a\"")));
        QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("a")).toString(), QStringLiteral("x"));
    }
};

QTEST_GUILESS_MAIN(TestOrderedJson)
#include "test_ordered_json.moc"
