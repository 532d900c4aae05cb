// The day log with a fixed clock in a temporary working directory: file name,
// line form, outside text escaped and cut, owner-only files, logging off at
// retention 0, and which files clearLogs keeps.
#include "launcher/custom_code/actions/file_logging.h"
#include "tests/support/console_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QTimeZone>
#include <sys/stat.h>
#include <time.h>

namespace {
// A reference to the capture helper's shared list, so the clear in init and every comparison below
// act on the lines that the capture started in init collects.
QStringList &consoleLines = testsupport::capturedLines();

// A file that cannot be opened reads as "<missing>" rather than as empty bytes, so a missing file
// and an empty one look different in a failed QCOMPARE.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates the file empty, or truncates it if it exists; a failing QVERIFY here returns only from
// this helper, so the calling test carries on.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Keeps only the permission bits, so a folder compares as 0700 rather than with its directory type
// bits; -1 means stat failed.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}
}

// Each slot below runs with init before it and cleanup after it, against the module's clock and
// retention hooks.
class TestFileLogging : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> work;
    // Returned by the installed clock, so moving it inside a test changes both the day file name
    // and the line stamp.
    QDateTime now;
    // Read through the retention provider on each call, so a test sets it just before calling the
    // code under test.
    qint64 retention = 3;

private Q_SLOTS:
    // A fresh temporary directory becomes the working directory, so the relative "logs" folder
    // starts absent in every test; the lambdas capture this, so later changes to now and retention
    // are seen.
    void init()
    {
        work = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(work->path()));
        now = QDateTime(QDate(2024, 5, 17), QTime(9, 5, 7));
        retention = 3;
        file_logging::setClock([this] { return now; });
        file_logging::setRetentionProvider([this] { return retention; });
        consoleLines.clear();
        testsupport::startCapturingConsole();
    }
    // Empty functions replace both hooks, so no lambda pointing at this object outlives the test.
    void cleanup()
    {
        testsupport::stopCapturingConsole();
        file_logging::setClock({});
        file_logging::setRetentionProvider({});
    }

    void firstLineCreatesFolderAndDayFile()
    {
        logMessage(QStringLiteral("Get device: abc"));
        const QString folder = QDir::fromNativeSeparators(work->path()) + QStringLiteral("/logs");
        QCOMPARE(logFolderPath(), folder);
        QCOMPARE(readAll(folder + QStringLiteral("/2024-05-17.log")), QByteArray("[09:05:07] Get device: abc\n"));
        // The message is echoed to the console before the folder-creation line, and that line
        // appears only on the call that creates the folder.
        QCOMPARE(consoleLines, (QStringList{QStringLiteral("Get device: abc"), QStringLiteral("Создаём директорию: ") + folder}));

        // Later lines append, UTF-8 throughout.
        now = now.addSecs(3600 * 14);
        logMessage(QStringLiteral("первая"));
        QCOMPARE(readAll(folder + QStringLiteral("/2024-05-17.log")),
                 QByteArray("[09:05:07] Get device: abc\n[23:05:07] первая\n"));
        // 09:05:07 plus 14 hours is 23:05:07, still the 17th; one more hour gives 00:05:07 on the
        // 18th, so a new file is started rather than appended to.
        now = now.addSecs(3600);
        logMessage(QStringLiteral("next day"));
        QCOMPARE(readAll(folder + QStringLiteral("/2024-05-18.log")), QByteArray("[00:05:07] next day\n"));
    }

    // Texts from outside (a manifest path, a backend error, script output)
    // can hold anything: one call is one line, with control and bidi
    // characters escaped, and a long text is cut with its length noted. The
    // console shows the same.
    void outsideTextMakesOneBoundedLine_data()
    {
        // text is the raw input; logged is the expected line body after escaping and cutting.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::newRow("forged line") << QStringLiteral("syncFiles: a\n[09:00:00] Set pin-code")
                                     << QStringLiteral("syncFiles: a\\n[09:00:00] Set pin-code");
        QTest::newRow("carriage return and tab") << QStringLiteral("a\r\n\tb") << QStringLiteral("a\\r\\n\\tb");
        // ESC, 0x1b, is written as a backslash, u and four lowercase hex digits, like every other
        // escaped character here.
        QTest::newRow("terminal escape") << QStringLiteral("\x1b[2J\x1b[31mred") << QStringLiteral("\\u001b[2J\\u001b[31mred");
        // The length 7 is given because the literal holds a NUL, which would end a read that stops
        // at a zero character.
        QTest::newRow("NUL, DEL, C1 next line") << QString::fromUtf16(u"a\u0000b\u007fc\u0085d", 7)
                                               << QStringLiteral("a\\u0000b\\u007fc\\u0085d");
        QTest::newRow("line and paragraph separators") << QString::fromUtf16(u"a\u2028b\u2029c")
                                                      << QStringLiteral("a\\u2028b\\u2029c");
        QTest::newRow("right-to-left override") << QString::fromUtf16(u"Arena\u202Egnp.exe")
                                               << QStringLiteral("Arena\\u202egnp.exe");
        // A lone high surrogate cannot be encoded as UTF-8, so it is escaped and the file stays
        // valid.
        QTest::newRow("lone surrogate") << QString(QChar(0xd800)) + QStringLiteral("x") << QStringLiteral("\\ud800x");
        QTest::newRow("letters and emoji stay") << QString::fromUtf16(u"Игра 游戏 🎮 C:\\Games")
                                               << QString::fromUtf16(u"Игра 游戏 🎮 C:\\Games");
        // 4096 characters is the limit itself: a text of exactly that length gets no cut marker.
        QTest::newRow("4096 characters stay whole") << QString(4096, QLatin1Char('x')) << QString(4096, QLatin1Char('x'));
        // The 11-character prefix plus 4085 p's make the 4096 kept characters; the marker counts
        // the whole input, 20971520 + 11 = 20971531.
        QTest::newRow("20 MB path is cut")
            << QStringLiteral("syncFiles: ") + QString(20 * 1024 * 1024, QLatin1Char('p'))
            << QStringLiteral("syncFiles: ") + QString(4096 - 11, QLatin1Char('p'))
                   + QStringLiteral("… [cut, %1 characters in all]").arg(20 * 1024 * 1024 + 11);
        // 4095 y's leave room for one character, yet the first newline's two-character escape is
        // kept whole, so the body runs to 4097 characters before the marker; the count, 4195, is
        // of the original text.
        QTest::newRow("cut between escapes")
            << QString(4095, QLatin1Char('y')) + QString(100, QLatin1Char('\n'))
            << QString(4095, QLatin1Char('y')) + QStringLiteral("\\n… [cut, 4195 characters in all]");
    }
    void outsideTextMakesOneBoundedLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        logMessage(text);
        // The relative path resolves inside the temporary directory that init made current.
        QCOMPARE(readAll(QStringLiteral("logs/2024-05-17.log")), (QStringLiteral("[09:05:07] ") + logged + u'\n').toUtf8());
        QCOMPARE(consoleLines.first(), logged);
    }

    // The lines name the device and its hash: the folder and the day files
    // are the user's only, and files of earlier versions are tightened at start.
    void dayLogsAreOwnerOnly()
    {
        // With umask 022 the defaults would be 0755 and 0644, so 0700 and 0600 can only come from
        // the code setting them; the guard restores the mask even when a comparison returns early.
        const mode_t oldMask = ::umask(022);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        logMessage(QStringLiteral("Get device: abc"));
        QCOMPARE(modeOf(QStringLiteral("logs")), 0700);
        QCOMPARE(modeOf(QStringLiteral("logs/2024-05-17.log")), 0600);

        // A day file and folder opened up to 0644 and 0755 stand for files from before; the 16th
        // is within retention 3, so clearLogs keeps the file and must tighten it.
        touch(QStringLiteral("logs/2024-05-16.log"));
        const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(QStringLiteral("logs/2024-05-16.log"), open));
        QVERIFY(QFile::setPermissions(QStringLiteral("logs"), open | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
        clearLogs();
        QCOMPARE(modeOf(QStringLiteral("logs")), 0700);
        QCOMPARE(modeOf(QStringLiteral("logs/2024-05-16.log")), 0600);
    }

    // Each row expects the text echoed first, then one notice; with retention 0 the off notice
    // wins even for empty text.
    void offAndEmpty_data()
    {
        QTest::addColumn<qint64>("retentionDays");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("console");
        QTest::newRow("off") << qint64(0) << "hello"
                             << QStringList{"hello", "Логирование выключено (logRetentionDays = 0)"};
        QTest::newRow("off wins over empty") << qint64(0) << ""
                                             << QStringList{"", "Логирование выключено (logRetentionDays = 0)"};
        QTest::newRow("empty") << qint64(3) << "" << QStringList{"", "Текст для логирования пустой или null"};
    }
    void offAndEmpty()
    {
        QFETCH(qint64, retentionDays);
        QFETCH(QString, text);
        QFETCH(QStringList, console);
        retention = retentionDays;
        logMessage(text);
        QCOMPARE(consoleLines, console);
        // No row may create the folder, not even the one that is only off.
        QVERIFY(!QDir(QStringLiteral("logs")).exists());
    }

    void unwritableFolderIsSwallowed()
    {
        // A plain file named logs makes creating the folder fail; the error must end up as a
        // console line, not as a thrown error or a failed test.
        touch(QStringLiteral("logs"));  // a file where the folder should be
        logMessage(QStringLiteral("x"));
        QCOMPARE(consoleLines.first(), QStringLiteral("x"));
        QVERIFY(consoleLines.last().startsWith(QStringLiteral("Ошибка записи лога: ")));
    }

    // With no folder there is nothing to delete; clearLogs only reports the path that
    // logFolderPath gives.
    void clearLogsWithoutFolder()
    {
        clearLogs();
        QCOMPARE(consoleLines, QStringList{QStringLiteral("Папка логов не существует: ") + logFolderPath()});
    }

    // Ages are calendar days before the 17th: the 15th is 2 and the 14th is 3, so retention 3
    // removes the 14th and retention 1 removes everything but the 17th; the 18th, a day ahead,
    // always stays.
    void clearLogsKeepsRetentionDays_data()
    {
        QTest::addColumn<qint64>("retentionDays");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("3 keeps today and two before")
            << qint64(3) << QStringList{"2024-05-15.log", "2024-05-16.log", "2024-05-17.log", "2024-05-18.log", "readme.txt"};
        QTest::newRow("1 keeps today") << qint64(1) << QStringList{"2024-05-17.log", "2024-05-18.log", "readme.txt"};
        QTest::newRow("0 counts as 1") << qint64(0) << QStringList{"2024-05-17.log", "2024-05-18.log", "readme.txt"};
        QTest::newRow("-1 counts as 1") << qint64(-1) << QStringList{"2024-05-17.log", "2024-05-18.log", "readme.txt"};
        QTest::newRow("-30 counts as 1") << qint64(-30) << QStringList{"2024-05-17.log", "2024-05-18.log", "readme.txt"};
    }
    void clearLogsKeepsRetentionDays()
    {
        QFETCH(qint64, retentionDays);
        QFETCH(QStringList, kept);
        retention = retentionDays;
        // Just after midnight: yesterday's file is one calendar day old even
        // though less than 24 hours have passed since its last line.
        now = QDateTime(QDate(2024, 5, 17), QTime(0, 0, 1));
        QVERIFY(QDir().mkpath(QStringLiteral("logs/sub")));
        // A .bak file, a non-log file and a subfolder test what clearLogs does with names that are
        // not plain day files.
        for (const char *name : {"2024-05-14.log", "2024-05-15.log", "2024-05-16.log", "2024-05-17.log",
                                 "2024-05-18.log", "2024-05-13.log.bak", "readme.txt"})
            touch(QStringLiteral("logs/") + QLatin1String(name));
        clearLogs();
        // Only files are listed, sorted by name, so the expected lists are in alphabetical order.
        QStringList left = QDir(QStringLiteral("logs")).entryList(QDir::Files, QDir::Name);
        QCOMPARE(left, kept);
        QVERIFY(QDir(QStringLiteral("logs/sub")).exists());
        // Retention below 1 first logs the fallback to 1 instead of the plain value line.
        QCOMPARE(consoleLines.first(), retentionDays < 1
                     ? QStringLiteral("logRetentionDays = %1, используем запасное значение: 1 дней").arg(retentionDays)
                     : QStringLiteral("clearLogs: текущее значение retentionDays: %1").arg(retentionDays));
        // The .bak name still begins with a date, so it is aged at 4 days and deleted although it
        // does not end in .log.
        QVERIFY(consoleLines.contains(QStringLiteral("Удаляем старый файл лога: %1/2024-05-13.log.bak (возраст: 4 дней, retentionDays: %2)")
                                          .arg(logFolderPath()).arg(qMax<qint64>(retentionDays, 1))));
        // Exactly one file gives the parse-or-delete error line, and that error does not stop the
        // other deletions.
        QCOMPARE(consoleLines.filter(QStringLiteral("Ошибка парсинга даты файла или удаления: ")).size(), 1);
    }

    void dayLightSavingDoesNotShortenADay()
    {
        // 27 October 2024 has 25 hours in Berlin: 48.5 hours after the start
        // of the 26th it is still only the next calendar day.
        // The program's own local time must be Berlin's too, or an age counted
        // in hours from local midnight passes in a UTC test run.
        const QByteArray oldTz = qgetenv("TZ");
        // Tells an unset TZ from an empty one, so the guard unsets it rather than leaving it set
        // to empty.
        const bool hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Berlin");
        // tzset makes the C library reread TZ, so local time inside the program follows Berlin
        // too.
        tzset();
        const auto restoreTz = qScopeGuard([&] {
            if (hadTz)
                qputenv("TZ", oldTz);
            else
                qunsetenv("TZ");
            tzset();
        });
        // On 27 October at noon Berlin is back on UTC+1, which confirms the zone change took
        // effect.
        QCOMPARE(QDateTime(QDate(2024, 10, 27), QTime(12, 0)).offsetFromUtc(), 3600);
        retention = 2;
        // At 23:30 on the 27th the 26th is 1 calendar day old and stays under retention 2, while
        // the 25th, 2 days old, is removed.
        now = QDateTime(QDate(2024, 10, 27), QTime(23, 30));
        QVERIFY(QDir().mkpath(QStringLiteral("logs")));
        touch(QStringLiteral("logs/2024-10-26.log"));
        touch(QStringLiteral("logs/2024-10-25.log"));
        clearLogs();
        QVERIFY(QFile::exists(QStringLiteral("logs/2024-10-26.log")));
        QVERIFY(!QFile::exists(QStringLiteral("logs/2024-10-25.log")));
    }
};

// Builds a main with a QCoreApplication that runs every private slot as a test; the moc include is
// needed because the Q_OBJECT class lives in this .cpp file.
QTEST_GUILESS_MAIN(TestFileLogging)
#include "test_file_logging.moc"
