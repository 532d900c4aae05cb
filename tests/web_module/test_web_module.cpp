// The web views are modules loaded on first use: the real ones load and
// offer their factories; a missing or broken file gives an error that names
// it, and the pages then show no web content instead of failing.
#include "knowledge_base_oijrvm/backend/schema/knowledge_item_struct.h"
#include "knowledge_base_oijrvm/pages/kb_page_widget/kb_page_widget_model.h"
#include "knowledge_base_oijrvm/pages/kb_page_widget/kb_page_widget_widget.h"
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "knowledge_base_oijrvm/quorvin/web_content.h"
#include "launcher/backend/schema/structs/game_metadata_struct.h"
#include "launcher/dialogs/game_info_dialog/game_info_dialog_widget.h"
#include "launcher/quorvin/web_content.h"
#include "qv_commons/module_loader.h"
#include "tests/support/console_capture.h"
#include "tests/support/root_rows.h"
#include "tests/support/fake_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using testsupport::FakeBackend;
using testsupport::FakeReply;

// Checks how web modules load and what pages do when they cannot. The real modules, copied into a
// folder with non-ASCII letters, load and cast to their own factory interfaces, while missing,
// broken or tamperable files fail with an error that names the file. `initTestCase` points the
// module folder at an empty directory, so the later tests see no module at all: the factory logs
// once and the trailer dialog and knowledge page build without a web view. `cleanup` ends any
// console capture after each test.
class TestWebModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_empty.isValid());
        // Every page of this test looks for its modules where there are none.
        qv::setModuleFolder(m_empty.path());
        // The backend must be started before its `baseUrl()` is read two lines down; its empty
        // JSON array answers any request to that endpoint, so the knowledge page gets no items
        // from the network.
        QVERIFY(m_backend.start());
        m_backend.setReply("/functions/v1/get_knowledges_v1", FakeReply::json(QJsonArray{}));
        QVLibraryValues::instance().backendUrl = m_backend.baseUrl();
    }

    // QtTest calls this after every test function, so a capture started by one test does not
    // collect the next test's lines.
    void cleanup() { testsupport::stopCapturingConsole(); }

    // Built beside the executables; loaded here from a copy in a folder with
    // Cyrillic and CJK letters, as an operator's install folder may have.
    void realModulesOfferTheirFactories()
    {
        // QTemporaryDir replaces the trailing XXXXXX with random characters and removes the folder
        // when it goes out of scope; the name also holds a space.
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/Программы 程序-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString folder = dir.path();
        // Both source and target are named through `moduleFilePath`, so the copy sits exactly
        // where `loadModule` will look for it.
        for (const QString name : {QStringLiteral("launcher_web"), QStringLiteral("knowledge_base_oijrvm_web")})
            QVERIFY(QFile::copy(qv::moduleFilePath(QCoreApplication::applicationDirPath(), name),
                                qv::moduleFilePath(folder, name)));
        QString error;
        // `loadModule` returns the module's object or null, and fills `error` on failure; QVERIFY2
        // prints that error if the load fails.
        QObject *launcher = qv::loadModule(folder, QStringLiteral("launcher_web"), &error);
        QVERIFY2(launcher, qPrintable(error));
        QVERIFY(qobject_cast<QVWebContentFactory *>(launcher));
        QObject *knowledge = qv::loadModule(folder, QStringLiteral("knowledge_base_oijrvm_web"), &error);
        QVERIFY2(knowledge, qPrintable(error));
        QVERIFY(qobject_cast<knowledge_base_oijrvm::KnowledgeWebFactory *>(knowledge));
        // Each offers only its own.
        QVERIFY(!qobject_cast<QVWebContentFactory *>(knowledge));
    }

    void brokenModuleIsNamedWithTheReason_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("the file is missing");
        // An empty reason means the test only checks that some message of the loader's own follows
        // the path.
        QTest::newRow("not a library") << QByteArray("not a library\n") << QString();
    }

    void brokenModuleIsNamedWithTheReason()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/модули 模块-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString path = qv::moduleFilePath(dir.path(), QStringLiteral("launcher_web"));
        // With empty content nothing is written, so the file does not exist; otherwise the bytes
        // are written and the file closes when `file` leaves the block.
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QString error;
        QVERIFY(!qv::loadModule(dir.path(), QStringLiteral("launcher_web"), &error));
        // The path must appear in native form, as the error names it for the operator.
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
        if (!reason.isEmpty())
            QVERIFY2(error.endsWith(reason), qPrintable(error));
        else // the loader's own words, whatever they are, after the file's name
            QVERIFY2(!error.endsWith(QStringLiteral("the file is missing")) && error.size() > path.size() + 30,
                     qPrintable(error));
    }

    // A module is code run inside the launcher: a link out of its folder, a
    // file other users may change, a file of another user (not root), or one
    // in a folder others may write to, is refused with its name. A link inside
    // the folder passes the check (and then fails only as the file it is).
    void moduleOthersCouldPlaceIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");  // empty: passes the check
        QTest::newRow("link out of the folder") << "link out" << QStringLiteral("refused: a link to");
        QTest::newRow("link inside the folder") << "link in" << QString();
        QTest::newRow("writable by the group") << "group" << QStringLiteral("refused: users other than its owner may change it");
        QTest::newRow("writable by everyone") << "everyone" << QStringLiteral("refused: users other than its owner may change it");
        // Extra read bits for the group and others are allowed; only write bits beyond the owner's
        // lead to refusal.
        QTest::newRow("readable by everyone") << "readable" << QString();
        // The uid matches the one `chown` gives the file below.
        QTest::newRow("of another user") << "other user" << QStringLiteral("refused: it belongs to another user (uid 65534)");
        QTest::newRow("folder writable by everyone") << "open folder"
                                                     << QStringLiteral("refused: users other than its owner may change the folder");
        QTest::newRow("folder writable by the group") << "group folder"
                                                      << QStringLiteral("refused: users other than its owner may change the folder");
        // The link itself stays inside the folder, but the folder it points into is opened to
        // everyone, so the folder check refuses it.
        QTest::newRow("link into a folder writable by everyone")
            << "link in, open folder" << QStringLiteral("refused: users other than its owner may change the folder");
    }
    void moduleOthersCouldPlaceIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/модули 模块-XXXXXX"));
        QTemporaryDir outside;
        const QString path = qv::moduleFilePath(dir.path(), QStringLiteral("launcher_web"));
        // The content is never a library, so a file that passes every check still fails to load;
        // each row therefore expects `loadModule` to fail.
        auto place = [](const QString &file) {
            QFile out(file);
            return out.open(QIODevice::WriteOnly) && out.write("not a library\n") > 0;
        };
        // Owner read and write only; the rows below add bits to this or keep it as the baseline.
        const QFile::Permissions mine = QFile::ReadOwner | QFile::WriteOwner;
        if (kind == QLatin1String("link out")) {
            QVERIFY(place(outside.filePath("launcher_web.so")));
            QVERIFY(QFile::link(outside.filePath("launcher_web.so"), path));
        } else if (kind.startsWith(QLatin1String("link in"))) {
            QVERIFY(QDir(dir.path()).mkdir("real"));
            QVERIFY(place(dir.filePath("real/launcher_web.so")));
            QVERIFY(QFile::link(dir.filePath("real/launcher_web.so"), path));
            if (kind.endsWith(QLatin1String("open folder")))
                QVERIFY(QFile::setPermissions(dir.filePath("real"), QFile::Permissions(0x7777)));
        } else if (kind == QLatin1String("other user")) {
            // A non-empty answer explains why files cannot be given away here, and the row is
            // skipped.
            if (const QString why = testsupport::cannotGiveFilesAway(); !why.isEmpty())
                QSKIP(qPrintable(why));
            QVERIFY(place(path));
            QVERIFY(QFile::setPermissions(path, mine));
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        } else if (kind.endsWith(QLatin1String("folder"))) {
            QVERIFY(place(path));
            QVERIFY(QFile::setPermissions(path, mine));
            // "open folder" grants everything to everyone; "group folder" gives owner and group
            // full rights and others none.
            const QFile::Permissions open = kind.startsWith(QLatin1String("open")) ? QFile::Permissions(0x7777)
                : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup;
            QVERIFY(QFile::setPermissions(dir.path(), open));
        } else {
            QVERIFY(place(path));
            // For example "everyone" gives owner read/write plus other write and read; "readable"
            // adds only group and other read.
            const QFile::Permissions extra = kind == QLatin1String("group") ? QFile::WriteGroup
                : kind == QLatin1String("everyone")                        ? QFile::WriteOther | QFile::ReadOther
                                                                           : QFile::ReadGroup | QFile::ReadOther;
            QVERIFY(QFile::setPermissions(path, mine | extra));
        }
        QString error;
        QVERIFY(!qv::loadModule(dir.path(), QStringLiteral("launcher_web"), &error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
        // A row that passes the checks fails only as a non-library, so its error must not mention
        // refusal.
        if (reason.isEmpty())
            QVERIFY2(!error.contains(QStringLiteral("refused")), qPrintable(error));
        else
            QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void missingModuleIsLoggedOnce()
    {
        // Capture starts before the first factory call, so the log line that call writes is
        // caught.
        testsupport::startCapturingConsole();
        // Asked twice, the factory stays null, yet only one line may be logged, naming the empty
        // folder and the module.
        QVERIFY(!web_content::factory());
        QVERIFY(!web_content::factory());
        const QStringList lines = testsupport::capturedLines().filter(QStringLiteral("Web content is unavailable"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(m_empty.path()) && lines.first().contains(QStringLiteral("launcher_web")),
                 qPrintable(lines.first()));
    }

    void trailerDialogWithoutModuleHasNoPlayer()
    {
        GameMetadataStruct game;
        game.setVideoUrlHd(QStringLiteral("http://127.0.0.1:9/trailer.mp4"));
        GameInfoDialogWidget dialog(game);
        dialog.resize(800, 600);
        dialog.show();
        // With no factory the dialog builds no player but still fills its title label.
        QVERIFY(!dialog.player());
        QVERIFY(!dialog.titleLabel()->text().isEmpty());
    }

    void knowledgePageWithoutModuleShowsNoView()
    {
        testsupport::startCapturingConsole();
        QJsonObject top{{"id", 42}, {"title", "Top"}, {"parent_id", 0},
                        {"page_link", "https://docs.example/top"},
                        {"content_light", "<p>light</p>"}, {"content_dark", "<p>dark</p>"}};
        knowledge_base_oijrvm::KBPageWidgetWidget browser(knowledge_base_oijrvm::KBPageParams{});
        browser.resize(900, 600);
        // The stack holds one item made from the map, so `refresh` shows it and the breadcrumb
        // reads its title.
        browser.model()->knowledgesStack = {*knowledge_base_oijrvm::KnowledgeItemStruct::maybeFromMap(top)};
        browser.show();
        browser.refresh();
        QCOMPARE(browser.breadcrumbText(), QStringLiteral("Top"));
        // Without the knowledge module no page view is made, and a single log line names that
        // module.
        QVERIFY(!browser.pageView());
        const QStringList lines = testsupport::capturedLines().filter(QStringLiteral("Knowledge pages cannot be shown"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("knowledge_base_oijrvm_web")), qPrintable(lines.first()));
    }

private:
    // Created at construction and kept for the whole run; its path stays the module folder for
    // every test.
    QTemporaryDir m_empty;
    FakeBackend m_backend;
};

QV_TEST_MAIN_WITH_ROOT_ROWS(TestWebModule)
#include "test_web_module.moc"
