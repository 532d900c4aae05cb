/*
 * Tests how the environment-values singleton fills its ten string fields from a JSON file, and how
 * many "Error loading environment values: " lines it prints to the console. Each case writes a
 * file, calls initialize, and compares every field plus the count of error lines. Before each case
 * the fields are cleared and console capture restarts, so one row's values and messages cannot
 * carry into the next.
 */
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "launcher/environment_values.h"
#include "tests/support/console_capture.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The tests only read and clear this shared list; the console capture helpers are what fill it.
QStringList &g_messages = testsupport::capturedLines();

// The same instance serves every row, so an empty field that a row expects must not be a value
// left over from an earlier row.
void resetValues()
{
    auto &v = QVDevEnvironmentValues::instance();
    for (QString *field : {&v.sentryDSN, &v.serviceFunctionsSecret, &v.serverName, &v.serviceAPIUrl,
                           &v.serviceAPIKey, &v.sparkleFeedUrl, &v.appBrandTitle,
                           &v.techsupportBotEnWA, &v.partnerSite, &v.vKGroup})
        field->clear();
}

// Keeps the order of the expected lists, so one QCOMPARE checks all ten fields and names the one
// that differs.
QStringList allValues()
{
    const auto &v = QVDevEnvironmentValues::instance();
    return {v.sentryDSN, v.serviceFunctionsSecret, v.serverName, v.serviceAPIUrl, v.serviceAPIKey,
            v.sparkleFeedUrl, v.appBrandTitle, v.techsupportBotEnWA, v.partnerSite, v.vKGroup};
}

} // namespace

class TestEnvironmentValues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Fields are reset and the old lines dropped before capture starts, so only this case's
    // messages are counted.
    void init()
    {
        resetValues();
        g_messages.clear();
        testsupport::startCapturingConsole();
    }
    void cleanup() { testsupport::stopCapturingConsole(); }

    void loads_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("errorLines");

        const QByteArray full = R"({"SentryDSN":"d","ServiceFunctionsSecret":"s","ServerName":"n",
            "ServiceAPIUrl":"u","ServiceAPIKey":"k","SparkleFeedUrl":"f","AppBrandTitle":"t",
            "techsupportBotEnWA":"w","PartnerSite":"p","VKGroup":"v"})";
        QTest::newRow("all ten") << full
                                 << QStringList{"d", "s", "n", "u", "k", "f", "t", "w", "p", "v"} << 0;
        QTest::newRow("optional keys missing")
            << QByteArray(R"({"SentryDSN":"d","ServiceFunctionsSecret":"s","ServerName":"n",
            "ServiceAPIUrl":"u","ServiceAPIKey":"k","SparkleFeedUrl":"f","AppBrandTitle":"t",
            "techsupportBotEnWA":"w"})")
            << QStringList{"d", "s", "n", "u", "k", "f", "t", "w", "", ""} << 0;
        QTest::newRow("optional key null")
            << QByteArray(R"({"SentryDSN":"d","ServiceFunctionsSecret":"s","ServerName":"n",
            "ServiceAPIUrl":"u","ServiceAPIKey":"k","SparkleFeedUrl":"f","AppBrandTitle":"t",
            "techsupportBotEnWA":"w","PartnerSite":null,"VKGroup":"v"})")
            << QStringList{"d", "s", "n", "u", "k", "f", "t", "w", "", "v"} << 0;
        // Loading stops at the first missing required key: ServerName is absent, so it and every
        // field after it stay empty, even though the later keys are in the file.
        QTest::newRow("required key missing in the middle")
            << QByteArray(R"({"SentryDSN":"d","ServiceFunctionsSecret":"s",
            "ServiceAPIUrl":"u","ServiceAPIKey":"k","SparkleFeedUrl":"f","AppBrandTitle":"t",
            "techsupportBotEnWA":"w","PartnerSite":"p","VKGroup":"v"})")
            << QStringList{"d", "s", "", "", "", "", "", "", "", ""} << 1;
        QTest::newRow("required key of another type")
            << QByteArray(R"({"SentryDSN":"d","ServiceFunctionsSecret":5})")
            << QStringList{"d", "", "", "", "", "", "", "", "", ""} << 1;
        // A present optional key of the wrong type also stops the load with an error, so VKGroup
        // after it stays empty; a missing or null optional key does not.
        QTest::newRow("optional key of another type")
            << QByteArray(R"({"SentryDSN":"d","ServiceFunctionsSecret":"s","ServerName":"n",
            "ServiceAPIUrl":"u","ServiceAPIKey":"k","SparkleFeedUrl":"f","AppBrandTitle":"t",
            "techsupportBotEnWA":"w","PartnerSite":3,"VKGroup":"v"})")
            << QStringList{"d", "s", "n", "u", "k", "f", "t", "w", "", ""} << 1;
        QTest::newRow("not an object") << QByteArray("[1,2]") << QStringList(10, QString()) << 1;
        QTest::newRow("not JSON") << QByteArray("{oops") << QStringList(10, QString()) << 1;
    }
    void loads()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        QFETCH(int, errorLines);
        // The directory and the file inside it are removed when this test ends, after initialize
        // has read them.
        QTemporaryDir dir;
        const QString path = dir.filePath("environment.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        QVDevEnvironmentValues::instance().initialize(path);
        QCOMPARE(allValues(), expected);
        // Filtering matches the prefix anywhere in a line; the loop below then requires it at the
        // start of each line.
        const auto errors = g_messages.filter("Error loading environment values: ");
        QCOMPARE(errors.size(), errorLines);
        for (const QString &line : errors)
            QVERIFY(line.startsWith("Error loading environment values: "));
    }

    void missingFileLeavesEverythingEmpty()
    {
        QVDevEnvironmentValues::instance().initialize("/nonexistent/environment.json");
        QCOMPARE(allValues(), QStringList(10, QString()));
        QCOMPARE(g_messages.filter("Error loading environment values: ").size(), 1);
    }

    // Only the absence of an error line is checked here; the example's values are not compared.
    void shippedExampleHasEveryKey()
    {
        QVDevEnvironmentValues::instance().initialize(
            QStringLiteral(QV_ASSETS_DIR "/environment_values/environment.example.json"));
        QVERIFY(g_messages.filter("Error loading environment values: ").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEnvironmentValues)
#include "test_environment_values.moc"
