// Outside text and pictures on the screens: names cut and stripped of the
// controls that disguise them, lists that build a bounded number of cards,
// pictures capped in bytes and pixels and decoded at the size they are shown
// (from a file server on 127.0.0.1), and pictures written into Markdown.
#include "knowledge_base_oijrvm/quorvin/elided_text.h"
#include "knowledge_base_oijrvm/widgets/knowledge_card/knowledge_card_widget.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/widgets/colored_markdown_widget.h"
#include "launcher/custom_code/widgets/snack_bar.h"
#include "launcher/environment_values.h"
#include "launcher/pages/devices_page/device_slot_card.h"
#include "launcher/pages/games_page/game_card_widget.h"
#include "launcher/pages/news_page/news_card.h"
#include "launcher/pages/news_page/news_page_widget.h"
#include "launcher/pages/starting_page/zone_card.h"
#include "launcher/pages/versions_page/version_card_widget.h"
#include "launcher/quorvin/qv_text_label.h"
#include "qv_commons/bounded_picture.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/network_image_view.h"
#include "qv_commons/auto_size_text.h"
#include "qv_commons/display_text.h"
#include "qv_theme/quorvin_theme.h"
#include "tests/support/fake_backend.h"
#include "tests/support/file_server.h"
#include "tests/support/widget_host.h"

#include <QBuffer>
#include <QDate>
#include <QDirIterator>
#include <QStandardPaths>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTextBlock>
#include <QThread>
#include <QUuid>
#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::FakeBackend;
using testsupport::FakeReply;
using testsupport::FileServer;

namespace {

// Writes the image into an in-memory buffer. The result of save() is not checked, so a format Qt
// cannot write gives empty bytes; pictureRefused checks that its body is not empty.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A solid RGB32 picture, so encoders have one flat colour to compress.
QImage filled(int width, int height, QColor color = QColor(30, 140, 220))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Every character displayText may let through a label unchanged is allowed;
// these are not.
bool holdsDirectionControls(const QString &text)
{
    // Looks for the Unicode embeddings and overrides (U+202A to U+202E), the isolates (U+2066 to
    // U+2069), the left-to-right and right-to-left marks and the Arabic letter mark.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F
            || u == 0x061C)
            return true;
    }
    return false;
}

QString todaysLog()
{
    // The log file is named after today's date. A missing file gives an empty string, so every
    // contains() check on it simply fails.
    QFile file(logFolderPath() + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
               + QStringLiteral(".log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const QString kEllipsis = QString(QChar(0x2026));

// The permission bits, -1 when there is no such file.
int modeOf(const QString &path)
{
    struct stat info;
    // lstat does not follow a symbolic link. The mask keeps only the nine permission bits,
    // dropping the file type and the special bits.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// An SVG that draws whatever file of this machine it names.
QByteArray svgDrawing(const QString &localPath)
{
    // The <image> element names the given path, so an SVG renderer would read that file from the
    // local disk.
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                          "width=\"64\" height=\"64\"><image xlink:href=\"%1\" width=\"64\" height=\"64\"/></svg>")
        .arg(localPath)
        .toUtf8();
}

// A path no earlier run of the test has fetched: the pictures' disk caches
// outlive a run.
QString freshPath(const QString &name)
{
    // A random 128-bit folder name, so the URL can never match an entry that a cache kept from an
    // earlier run.
    return QStringLiteral("/%1/%2").arg(QUuid::createUuid().toString(QUuid::Id128), name);
}

} // namespace

class TestOutsideText : public QObject
{
    Q_OBJECT

private slots:
    // The retention set here is 7 days. Refusals from bounded_picture go to the day log that the
    // picture tests read.
    void initTestCase()
    {
        QuorvinTheme::registerFonts(QStringLiteral(QV_ASSETS_DIR));
        QVLocalizations::initialize();
        QVLanguageController::instance()->setLocale(QStringLiteral("en"));
        // The checks read the day log, which a retention of 0 turns off.
        file_logging::setRetentionProvider([] { return qint64(7); });
        // As start-up hands it in.
        bounded_picture::setRefusalLog([](const QString &text) { logMessage(text); });
    }

    // The picture caches and every folder in them are the user's only at any
    // umask (000 here), and so is a cache folder an earlier version left open.
    // First of all, before a picture made either cache.
    void pictureCachesAreOwnerOnly()
    {
        // At umask 0 nothing is masked off, so the cache code must set the owner-only modes
        // itself. The scope guard restores the old mask even when a QVERIFY returns early.
        const mode_t oldMask = ::umask(0);
        const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
        const QString cacheRoot = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        const QString cards = QDir(cacheRoot).filePath(QStringLiteral("knowledge_pictures"));
        // Made afresh at this umask (the test's home outlives a run).
        QVERIFY(QDir(QVNetworkImageView::cacheDirectory()).removeRecursively());
        QVERIFY(QDir(cards).removeRecursively());
        // An earlier version's folders, open to all.
        QVERIFY(QDir().mkpath(QDir(cards).filePath(QStringLiteral("data8/3"))));
        for (const QString &folder : {cacheRoot, cards, QDir(cards).filePath(QStringLiteral("data8")),
                                      QDir(cards).filePath(QStringLiteral("data8/3"))})
            QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7777)));
        FileServer server;
        QVERIFY(server.start());
        const QString path = freshPath(QStringLiteral("cached.png"));
        server.setBody(path, encoded(filled(64, 40), "PNG"));

        testsupport::WidgetHost host(800, 300);
        auto *view = host.show(new QVNetworkImageView(server.baseUrl() + path));
        knowledge_base_oijrvm::KnowledgeItemStruct item;
        item.titleValue = QStringLiteral("Picture");
        item.imageUrlValue = server.baseUrl() + path;
        auto *card = host.show(new knowledge_base_oijrvm::KnowledgeCardWidget(item, {}));
        // The image view and the knowledge card fetch the same URL, so each cache should hold its
        // own copy of the picture.
        QTRY_VERIFY_WITH_TIMEOUT(!view->image().isNull() && card->hasPicture(), 20000);
        int files = 0;
        for (const QString &top : {QVNetworkImageView::cacheDirectory(), cards}) {
            // Each cache root must be exactly 0700. The message prints the mode it found in octal.
            QVERIFY2(modeOf(top) == 0700, qPrintable(QStringLiteral("%1: %2").arg(top).arg(modeOf(top), 0, 8)));
            QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString entry = it.next();
                const bool folder = QFileInfo(entry).isDir();
                files += folder ? 0 : 1;
                // Below the roots every folder must be 0700 and every file 0600, including the
                // folders that were left open above.
                QVERIFY2(modeOf(entry) == (folder ? 0700 : 0600),
                         qPrintable(QStringLiteral("%1: %2").arg(entry).arg(modeOf(entry), 0, 8)));
            }
        }
        QVERIFY(files >= 2);  // each cache holds the picture
    }

    void displayText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<QString>("shown");
        QTest::newRow("override disguises the extension")
            << QStringLiteral("Arena\u202Egnp.exe") << 100 << QStringLiteral("Arenagnp.exe");
        QTest::newRow("embeddings") << QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De") << 100 << QStringLiteral("abcde");
        QTest::newRow("isolates") << QStringLiteral("photo\u2066x\u2067gnp\u2068.exe\u2069") << 100
                                  << QStringLiteral("photoxgnp.exe");
        // In a right-to-left paragraph the marks alone reorder the runs.
        QTest::newRow("marks") << QStringLiteral("\u200Fphoto.png\u200F.exe\u200E\u061C") << 100
                               << QStringLiteral("photo.png.exe");
        QTest::newRow("Arabic stays") << QStringLiteral("مرحبا بالعالم 42") << 100 << QStringLiteral("مرحبا بالعالم 42");
        QTest::newRow("Hebrew in Latin stays") << QStringLiteral("Zone שלום עולם 3") << 100
                                               << QStringLiteral("Zone שלום עולם 3");
        QTest::newRow("control characters shown") << QStringLiteral("a\u0001b\u007Fc\u0085d") << 100
                                                  << QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd");
        QTest::newRow("line breaks and tabs stay") << QStringLiteral("a\nb\tc\r\n") << 100
                                                   << QStringLiteral("a\nb\tc\r\n");
        // With a limit of 3, "abcdef" becomes "abc" plus an ellipsis, while "abc" fits exactly and
        // is left uncut.
        QTest::newRow("cut with an ellipsis") << QStringLiteral("abcdef") << 3 << QStringLiteral("abc") + kEllipsis;
        QTest::newRow("exactly the length") << QStringLiteral("abc") << 3 << QStringLiteral("abc");
        // Direction controls are removed before counting, so three letters among them fit a limit
        // of 3 without an ellipsis.
        QTest::newRow("controls do not count") << QStringLiteral("a\u202Eb\u202Ec\u202E") << 3 << QStringLiteral("abc");
        // The emoji takes two UTF-16 units in positions 3 and 4. Cutting at 3 would split the
        // pair, so the text ends after "ab".
        QTest::newRow("no half of a pair") << QStringLiteral("ab\U0001F600cd") << 3 << QStringLiteral("ab") + kEllipsis;
        // A megabyte is cut to qv::kNameChars characters followed by an ellipsis.
        QTest::newRow("a megabyte") << QString(1 << 20, u'x') << qv::kNameChars
                                    << QString(qv::kNameChars, u'x') + kEllipsis;
    }

    void displayText()
    {
        QFETCH(QString, text);
        QFETCH(int, maxChars);
        QFETCH(QString, shown);
        QCOMPARE(qv::displayText(text, maxChars), shown);
    }

    // A name from outside reaches each card's label as displayText makes it.
    void namesOnCards_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("disguised extension") << QStringLiteral("Arena\u202Egnp.exe") << QStringLiteral("Arenagnp.exe");
        QTest::newRow("isolate") << QStringLiteral("Zone \u2067A\u2069") << QStringLiteral("Zone A");
        QTest::newRow("marks") << QStringLiteral("\u200Fphoto.png\u200F.exe") << QStringLiteral("photo.png.exe");
        QTest::newRow("Arabic") << QStringLiteral("منطقة الواقع") << QStringLiteral("منطقة الواقع");
        QTest::newRow("Hebrew") << QStringLiteral("אזור משחק") << QStringLiteral("אזור משחק");
        QTest::newRow("a megabyte") << QString(1 << 20, u'n') << QString(qv::kNameChars, u'n') + kEllipsis;
    }

    // One name goes through six card types and a snack bar. Each label must show what displayText
    // makes of it.
    void namesOnCards()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        testsupport::WidgetHost host(1200, 900);
        QWidget *box = host.show(new QWidget);

        NewsStruct news;
        news.setTitle(name);
        NewsCard newsCard(news, box);
        QCOMPARE(newsCard.titleLabel()->text(), shown);

        DeviceStruct zone;
        zone.setGameZoneTitle(name);
        ZoneCard zoneCard(zone, box);
        // The card wraps its title and may end it sooner; its tooltip then holds it whole.
        const QLabel *zoneTitle = zoneCard.titleLabel();
        QCOMPARE(zoneTitle->toolTip().isEmpty() ? zoneTitle->text() : zoneTitle->toolTip(), shown);

        VersionStruct version;
        version.setVersion(name);
        version.setSystemName(QStringLiteral("vr"));
        VersionCardWidget versionCard(version, [] {}, [] {}, box);
        // The version title's tooltip appends the system name in brackets. Its visible text is
        // only checked to be free of direction controls.
        QCOMPARE(versionCard.titleLabel()->toolTip(), shown + QStringLiteral(" [vr]"));
        QVERIFY(!holdsDirectionControls(versionCard.titleLabel()->text()));

        GameMetadataStruct game;
        game.setTitle(name);
        game.setGenreTitle(name);
        // Title and genre both get the name; only the title label is compared.
        GameCardWidget gameCard(game, true, {}, box);
        QCOMPARE(gameCard.titleText()->text(), shown);

        DeviceInfoStruct headset;
        headset.setTitle(name);
        headset.setNumber(1);
        DeviceSlotCard slot(box);
        slot.setDevice(headset, QStringLiteral("en"));
        QCOMPARE(slot.titleText(), shown);

        knowledge_base_oijrvm::KnowledgeItemStruct item;
        item.titleValue = name;
        knowledge_base_oijrvm::KnowledgeCardWidget knowledgeCard(item, {}, box);
        auto *title = knowledgeCard.findChild<knowledge_base_oijrvm::ElidedText *>(QStringLiteral("KnowledgeCardTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), shown);

        // An error text, cut longer than a name (longTextsCut).
        showSnackBar(&host.window, name, 4000, Qt::black);
        const QString snack = SnackBarHost::of(&host.window)->label()->text();
        clearSnackBars(&host.window);
        QVERIFY(!holdsDirectionControls(snack));
        // The snack bar cuts at a longer limit than names do, so its text is compared exactly only
        // for names within kNameChars. The megabyte row is only checked for direction controls.
        if (name.size() <= qv::kNameChars)
            QCOMPARE(snack, shown);
    }

    // Texts shown on a few lines are cut before a label lays them out.
    void longTextsCut()
    {
        const QString megabyte(1 << 20, u'd');
        // News content, the changelog preview, the knowledge description and the snack bar all cut
        // at kDescriptionChars. Markdown uses its own kMarkdownChars.
        const QString cut = QString(qv::kDescriptionChars, u'd') + kEllipsis;
        testsupport::WidgetHost host(1200, 900);
        QWidget *box = host.show(new QWidget);

        NewsStruct news;
        news.setContent(megabyte);
        NewsCard newsCard(news, box);
        QCOMPARE(newsCard.contentLabel()->text(), cut);

        VersionStruct version;
        version.setChangelog(megabyte);
        VersionCardWidget versionCard(version, [] {}, [] {}, box);
        QCOMPARE(versionCard.changelogPreview()->text(), cut);

        knowledge_base_oijrvm::KnowledgeItemStruct item;
        item.descriptionValue = megabyte;
        knowledge_base_oijrvm::KnowledgeCardWidget knowledgeCard(item, {}, box);
        auto *description =
            knowledgeCard.findChild<knowledge_base_oijrvm::ElidedText *>(QStringLiteral("KnowledgeCardDescription"));
        QVERIFY(description);
        QCOMPARE(description->text(), cut);

        showSnackBar(&host.window, megabyte, 4000, Qt::black);
        QCOMPARE(SnackBarHost::of(&host.window)->label()->text(), cut);
        clearSnackBars(&host.window);

        ColoredMarkdownWidget markdown(megabyte);
        QCOMPARE(markdown.document()->toPlainText(), QString(qv::kMarkdownChars, u'd') + kEllipsis);
    }

    void newsListCapped()
    {
        QVAppState::instance()->reset();
        file_logging::setRetentionProvider([] { return qint64(7); });
        FakeBackend backend;
        QVERIFY(backend.start());
        auto &env = QVDevEnvironmentValues::instance();
        env.serviceAPIUrl = backend.baseUrl();
        env.serviceAPIKey = QStringLiteral("anon-key");
        backend.setReply(QStringLiteral("/functions/v1/get_launcher_device_v1"), FakeReply::json(QJsonArray{}));
        backend.setReply(QStringLiteral("/functions/v1/update_launcher_version_v1"), FakeReply::json(QJsonObject{}));
        backend.setReply(QStringLiteral("/functions/v1/get_games_v3"),
                         FakeReply::json(QJsonObject{{"games", QJsonArray{}}}));
        // Fifty more items than the page keeps. The first kListCards are kept in the backend's
        // order, and the day log names how many were left out.
        const int total = qv::kListCards + 50;
        QJsonArray items;
        for (int i = 1; i <= total; ++i)
            items.append(QJsonObject{{"id", i}, {"created_at", "2026-12-14T10:00:00Z"},
                                     {"title", QStringLiteral("News %1").arg(i)}, {"content", "text"},
                                     {"image_url", ""}});
        backend.setReply(QStringLiteral("/rest/v1/news"), FakeReply::json(items));

        testsupport::WidgetHost host(1440, 900);
        auto *page = host.show(new NewsPageWidget);
        QTRY_COMPARE_WITH_TIMEOUT(page->listState(), NewsPageWidget::ListState::Cards, 20000);
        // Built a few per pass: the first ones at once, all of them soon after.
        QVERIFY(!page->cards().isEmpty());
        QTRY_COMPARE(int(page->cards().size()), qv::kListCards);
        const QList<NewsCard *> cards = page->cards();
        // The backend's order: the first ones are kept.
        QCOMPARE(cards.first()->news().id(), qint64(1));
        QVERIFY(todaysLog().contains(qv::leftOutLine(QStringLiteral("News"), total, qv::kListCards)));
        // Cleared so that later tests cannot reach this backend once it has stopped.
        env.serviceAPIUrl.clear();
    }

    void pictureRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("sized");
        QTest::addColumn<QString>("error");
        // A real picture, only too many bytes (2400 x 2400 BMP, 17 MB).
        const QByteArray bmp = encoded(filled(2400, 2400), "BMP");
        // "sized" says whether the server sends the body's length. Unsized mode makes the byte cap
        // apply while the body is still being read.
        QTest::newRow("over the byte cap, length told") << bmp << true << bounded_picture::tooLargeText();
        QTest::newRow("over the byte cap, length untold") << bmp << false << bounded_picture::tooLargeText();
        // A few kilobytes that a whole decode would make 80 MB of.
        QTest::newRow("too many pixels to decode whole") << encoded(filled(5000, 4000), "PNG") << true
                                                         << QStringLiteral("5000 x 4000 pixels");
        QTest::newRow("no picture") << QByteArray("<html>not a picture</html>") << true
                                    << QStringLiteral("not a PNG, JPEG, WebP or GIF");
        // Formats a plugin can read but that are no photo from outside.
        QTest::newRow("BMP") << encoded(filled(40, 30), "BMP") << true << QStringLiteral("not a PNG, JPEG, WebP or GIF");
        // An SVG whose <image> names no local file is refused for its format alone.
        QTest::newRow("SVG of nothing local") << svgDrawing(QStringLiteral("#none")) << true
                                              << QStringLiteral("not a PNG, JPEG, WebP or GIF");
    }

    void pictureRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, sized);
        QFETCH(QString, error);
        QVERIFY(body.size() > 0);
        FileServer server;
        QVERIFY(server.start());
        // The path is made from the row's tag with spaces replaced by underscores, so each row
        // asks for its own URL.
        const QString path = QStringLiteral("/%1.img").arg(QTest::currentDataTag()).replace(u' ', u'_');
        server.setBody(path, body);
        if (!sized)
            server.setMode(path, FileServer::Mode::Unsized);

        testsupport::WidgetHost host(400, 300);
        auto *view = host.show(new QVNetworkImageView(server.baseUrl() + path));
        QSignalSpy loaded(view, &QVNetworkImageView::imageLoaded);
        QSignalSpy failed(view, &QVNetworkImageView::loadFailed);
        // Exactly one failure within 20 s, and its text must hold the row's reason. No image is
        // loaded.
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        QVERIFY2(failed.first().first().toString().contains(error), qPrintable(failed.first().first().toString()));
        QCOMPARE(loaded.size(), 0);
        QVERIFY(view->image().isNull());
    }

    void pictureDecodedAtShownSize_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("decoded");
        const QImage photo = filled(1600, 1200);
        // Covering 320 x 200 takes 320 x 240 of a 4:3 picture.
        QTest::newRow("JPEG, scaled while read") << encoded(photo, "JPEG") << QSize(320, 200) << QSize(320, 240);
        QTest::newRow("PNG, scaled after") << encoded(photo, "PNG") << QSize(320, 200) << QSize(320, 240);
        // For the tall box, 100/1600 = 0.0625 against 300/1200 = 0.25 gives 0.25, so 1600 x 1200
        // becomes 400 x 300.
        QTest::newRow("a tall box") << encoded(photo, "JPEG") << QSize(100, 300) << QSize(400, 300);
        // 100 x 80 already fits inside 320 x 200 and is kept at its own size.
        QTest::newRow("never enlarged") << encoded(filled(100, 80), "PNG") << QSize(320, 200) << QSize(100, 80);
        // Qt writes no GIF: the smallest one there is.
        QTest::newRow("GIF") << QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==")
                             << QSize(320, 200) << QSize(1, 1);
        QTest::newRow("WebP") << encoded(photo, "WEBP") << QSize(320, 200) << QSize(320, 240);
    }

    void pictureDecodedAtShownSize()
    {
        QFETCH(QByteArray, body);
        QFETCH(QSize, box);
        QFETCH(QSize, decoded);
        FileServer server;
        QVERIFY(server.start());
        const QString path = QStringLiteral("/%1.img").arg(QTest::currentDataTag()).replace(u' ', u'_');
        server.setBody(path, body);

        testsupport::WidgetHost host(600, 400);
        auto *holder = host.show(new QWidget);
        // The view starts with no URL and gets one only after its size is fixed and the spies
        // exist, so the load knows the box size and no signal is missed.
        auto *view = new QVNetworkImageView(QString(), holder);
        view->setFixedSize(box);
        view->show();
        QSignalSpy loaded(view, &QVNetworkImageView::imageLoaded);
        QSignalSpy failed(view, &QVNetworkImageView::loadFailed);
        view->setImageUrl(server.baseUrl() + path);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.size() + failed.size() > 0, 20000);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(view->image().size(), decoded);
    }

    // Palette PNGs of 1, 2 and 4 bits a pixel (all index 0, orange; made with
    // Python's zlib) keep their colour shrunk as well as whole.
    void palettePictureKeepsItsColours_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("box");
        // Each bit depth gets a row shrunk to 320 x 200 and a row at the picture's whole 800 x
        // 500.
        for (const char *bits : {"1", "2", "4"}) {
            const QString file = QStringLiteral("orange_%1bit.png").arg(QLatin1String(bits));
            QTest::newRow(qPrintable(file + QStringLiteral(", shrunk"))) << file << QSize(320, 200);
            QTest::newRow(qPrintable(file + QStringLiteral(", whole"))) << file << QSize(800, 500);
        }
    }
    void palettePictureKeepsItsColours()
    {
        QFETCH(QString, file);
        QFETCH(QSize, box);
        QFile png(QStringLiteral(QV_TEST_DATA_DIR "/fixtures/") + file);
        QVERIFY(png.open(QIODevice::ReadOnly));
        // The decoder is called directly, with no network and no worker.
        const bounded_picture::Decoded decoded =
            bounded_picture::decode(png.readAll(), box, bounded_picture::Fit::Cover);
        QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
        QCOMPARE(decoded.image.size(), box);
        QCOMPARE(decoded.naturalSize, QSize(800, 500));
        const QColor orange(255, 140, 0);
        // Every fifth column of every seventh row is sampled; each sample must be exactly the
        // palette's orange.
        for (int y = 0; y < box.height(); y += 7)
            for (int x = 0; x < box.width(); x += 5)
                QVERIFY2(decoded.image.pixelColor(x, y) == orange,
                         qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(decoded.image.pixelColor(x, y).name())));
    }

    // A PNG whose header or a part's checksum is broken says so in words.
    void brokenPngSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QByteArray good = encoded(filled(64, 40), "PNG");
        const qsizetype idat = good.indexOf("IDAT");
        QByteArray headerCrc = good;
        // A PNG starts with an 8-byte signature, then IHDR's 4-byte length and 4-byte type. The
        // width is the first four data bytes, big-endian, at offsets 16 to 19.
        headerCrc[16 + 3] = char(headerCrc[16 + 3] ^ 0x01);  // the width's low byte, under IHDR's checksum
        QByteArray headerLength = good;
        // Offset 11 is the low byte of IHDR's length, which is 13 in a valid file.
        headerLength[11] = 12;  // IHDR says 12 bytes, not 13
        QByteArray dataCrc = good;
        // indexOf finds the IDAT type, and its data starts 4 bytes later. Flipping a bit at idat +
        // 8 changes a data byte, so the chunk's stored checksum no longer matches.
        dataCrc[idat + 8] = char(dataCrc[idat + 8] ^ 0x10);
        QTest::newRow("header checksum") << headerCrc
                                         << "the picture cannot be read: its PNG IHDR part is damaged (the checksum does not match)";
        QTest::newRow("header length") << headerLength << "the picture cannot be read: its PNG header is broken";
        QTest::newRow("only the signature") << good.left(8) << "the picture cannot be read: its PNG header is broken";
        QTest::newRow("data checksum") << dataCrc
                                       << "the picture cannot be read: its PNG IDAT part is damaged (the checksum does not match)";
        // The file is cut 20 bytes after the start of the IDAT type, so the chunk cannot be read
        // to the end.
        QTest::newRow("cut in its data") << good.left(idat + 20) << "the picture cannot be read: the PNG file ends inside its IDAT part";
    }
    void brokenPngSaysWhy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        // Every broken input must give a null image and this exact sentence as its error.
        const bounded_picture::Decoded decoded = bounded_picture::decode(bytes, QSize(32, 20), bounded_picture::Fit::Cover);
        QVERIFY(decoded.image.isNull());
        QCOMPARE(decoded.error, error);
    }

    // An SVG's <image> would be read by the SVG plugin from this machine's
    // disk; a FIFO would hold a picture worker for good.
    void outsideSvgReadsNoLocalFile_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::addColumn<QString>("name");
        // The served name, .svg or .png, does not decide anything: the bytes are refused as not
        // being a raster format either way.
        QTest::newRow("a local PNG") << false << QStringLiteral("photo.svg");
        QTest::newRow("a local PNG, the SVG named .png") << false << QStringLiteral("photo.png");
        QTest::newRow("a FIFO") << true << QStringLiteral("photo.png");
    }

    void outsideSvgReadsNoLocalFile()
    {
        QFETCH(bool, fifo);
        QFETCH(QString, name);
        QTemporaryDir folder;
        const QString local = folder.filePath(QStringLiteral("local.png"));
        if (fifo) {
            // A FIFO created with no writer: opening it for reading would wait until a writer
            // appears.
            QCOMPARE(::mkfifo(QFile::encodeName(local).constData(), 0600), 0);
        } else {
            QFile file(local);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(encoded(filled(64, 64, Qt::red), "PNG"));
        }
        FileServer server;
        QVERIFY(server.start());
        const QString path = freshPath(name);
        server.setBody(path, svgDrawing(local));

        testsupport::WidgetHost host(400, 300);
        auto *view = host.show(new QVNetworkImageView(server.baseUrl() + path));
        QSignalSpy loaded(view, &QVNetworkImageView::imageLoaded);
        QSignalSpy failed(view, &QVNetworkImageView::loadFailed);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        QVERIFY2(failed.first().first().toString().contains(QStringLiteral("not a PNG, JPEG, WebP or GIF")),
                 qPrintable(failed.first().first().toString()));
        QCOMPARE(loaded.size(), 0);
        QVERIFY(view->image().isNull());
        // The refusal is logged under the URL that was asked for.
        QVERIFY(todaysLog().contains(QStringLiteral("Picture not shown: ") + server.baseUrl() + path));
        if (fifo) {
            // A writer opens without waiting only while a reader holds the FIFO open.
            const int fd = ::open(QFile::encodeName(local).constData(), O_WRONLY | O_NONBLOCK);
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            // ENXIO shows that no picture worker still has the FIFO open for reading.
            QCOMPARE(fd, -1);
            QCOMPARE(error, ENXIO);
        }
    }

    // Knowledge-base cards: 320 x 200, the picture decoded on a worker at
    // that size, a picture too large in pixels or not raster refused.
    void knowledgeCardPicture_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QSize>("held");  // empty: refused
        QTest::addColumn<QString>("error");
        // 10 million pixels, a few kilobytes on the wire.
        QTest::newRow("large PNG") << encoded(filled(4000, 2500), "PNG") << QSize(320, 200) << QString();
        // At the card's width of 320, 1000 x 4000 scales by 0.32 to 320 x 1280, and it is held
        // whole.
        QTest::newRow("tall PNG, at the card's width") << encoded(filled(1000, 4000), "PNG") << QSize(320, 1280) << QString();
        QTest::newRow("5,600 x 5,600 PNG") << encoded(filled(5600, 5600), "PNG") << QSize()
                                           << QStringLiteral("5600 x 5600 pixels");
        QTest::newRow("SVG") << svgDrawing(QStringLiteral("#none")) << QSize()
                             << QStringLiteral("not a PNG, JPEG, WebP or GIF");
    }

    void knowledgeCardPicture()
    {
        QFETCH(QByteArray, body);
        QFETCH(QSize, held);
        QFETCH(QString, error);
        FileServer server;
        QVERIFY(server.start());
        const QString path = freshPath(QStringLiteral("picture.png"));
        server.setBody(path, body);
        // Atomic because the observer runs on the decoding worker while the test thread reads it.
        std::atomic<QThread *> decodedOn {nullptr};
        knowledge_base_oijrvm::KnowledgeCardWidget::setDecodeObserverForTesting(
            [&decodedOn] { decodedOn = QThread::currentThread(); });
        // Clears the observer even when a QVERIFY returns early, so no later decode can write to
        // decodedOn after this function has ended.
        auto observerOff = qScopeGuard([] { knowledge_base_oijrvm::KnowledgeCardWidget::setDecodeObserverForTesting({}); });

        knowledge_base_oijrvm::KnowledgeItemStruct item;
        item.titleValue = QStringLiteral("Picture");
        item.imageUrlValue = server.baseUrl() + path;
        testsupport::WidgetHost host(400, 300);
        auto *card = host.show(new knowledge_base_oijrvm::KnowledgeCardWidget(item, {}));
        if (held.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(todaysLog().contains(QStringLiteral("Knowledge picture not shown: ")
                                                          + item.imageUrl() + QStringLiteral(" - ")),
                                     20000);
            QVERIFY(todaysLog().contains(error));
            QVERIFY(!card->hasPicture());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(card->hasPicture(), 20000);
            // pictureSize is given in device pixels: the held size times the device pixel ratio.
            QCOMPARE(card->pictureSize(), held * card->devicePixelRatioF());
            QVERIFY(!card->grab().isNull());
        }
        // The observer must have run, and on a thread other than the test's.
        QVERIFY(decodedOn.load() != nullptr);
        QVERIFY(decodedOn.load() != QThread::currentThread());
    }

    // Within the picture's origin a redirect is followed; to another port it is refused unasked.
    void knowledgeCardRedirects()
    {
        // Two servers on different ports. "moved" redirects within the origin, "away" redirects to
        // the other server.
        FileServer origin, other;
        QVERIFY(origin.start() && other.start());
        const QByteArray png = encoded(filled(64, 40), "PNG");
        const QString picture = freshPath(QStringLiteral("picture.png"));
        const QString moved = freshPath(QStringLiteral("moved.png"));
        const QString away = freshPath(QStringLiteral("away.png"));
        origin.setBody(picture, png);
        other.setBody(picture, png);
        origin.setRedirect(moved, origin.baseUrl() + picture);
        origin.setRedirect(away, other.baseUrl() + picture);

        knowledge_base_oijrvm::KnowledgeItemStruct item;
        item.titleValue = QStringLiteral("Picture");
        testsupport::WidgetHost host(700, 300);
        item.imageUrlValue = origin.baseUrl() + moved;
        auto *within = host.show(new knowledge_base_oijrvm::KnowledgeCardWidget(item, {}));
        item.imageUrlValue = origin.baseUrl() + away;
        auto *refused = host.show(new knowledge_base_oijrvm::KnowledgeCardWidget(item, {}));
        QTRY_VERIFY_WITH_TIMEOUT(within->hasPicture(), 20000);
        // item.imageUrl() now gives the "away" URL, because imageUrlValue was reassigned before
        // the second card was made.
        QTRY_VERIFY_WITH_TIMEOUT(todaysLog().contains(QStringLiteral("Knowledge picture not shown: ")
                                                      + item.imageUrl()
                                                      + QStringLiteral(" - refused a redirect to another address")),
                                 20000);
        QVERIFY(!refused->hasPicture());
        // The other server never sees a request, and the origin is asked for the redirecting URL
        // once, with no retry.
        QCOMPARE(other.requestCount(picture), 0);
        QCOMPARE(origin.requestCount(away), 1);
    }

    // News, games and zone pictures keep the knowledge cards' rule: within the
    // origin a redirect is followed; another port is refused unasked, as is
    // any answer but 200; each refusal is in the day log.
    void networkPictureKeepsTheRule_data()
    {
        QTest::addColumn<QString>("kind");  // "moved", "away" or "status"
        QTest::addColumn<QString>("error"); // empty: shown
        QTest::newRow("moved within the origin") << "moved" << QString();
        QTest::newRow("moved to another port") << "away" << QStringLiteral("refused a redirect to another address");
        QTest::newRow("status 203") << "status" << QStringLiteral("Bad response: 203");
    }
    void networkPictureKeepsTheRule()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        FileServer origin, other;
        QVERIFY(origin.start() && other.start());
        const QByteArray png = encoded(filled(64, 40), "PNG");
        const QString picture = freshPath(QStringLiteral("picture.png"));
        const QString asked = freshPath(QStringLiteral("asked.png"));
        other.setBody(picture, png);
        origin.setBody(picture, png);
        if (kind == QLatin1String("moved"))
            origin.setRedirect(asked, origin.baseUrl() + picture);
        else if (kind == QLatin1String("away"))
            origin.setRedirect(asked, other.baseUrl() + picture);
        else
            origin.setBody(asked, png, 203);

        testsupport::WidgetHost host(400, 300);
        auto *view = host.show(new QVNetworkImageView(origin.baseUrl() + asked));
        QSignalSpy loaded(view, &QVNetworkImageView::imageLoaded);
        QSignalSpy failed(view, &QVNetworkImageView::loadFailed);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.size() + failed.size() > 0, 20000);
        // Every row requires that the other server was never contacted.
        QCOMPARE(other.requestCount(picture), 0);
        if (error.isEmpty()) {
            QCOMPARE(failed.size(), 0);
            QCOMPARE(view->image().size(), QSize(64, 40));
            return;
        }
        QCOMPARE(loaded.size(), 0);
        QVERIFY2(failed.first().first().toString().contains(error), qPrintable(failed.first().first().toString()));
        // The log line has the form "Picture not shown: <URL> - <reason>".
        QVERIFY(todaysLog().contains(QStringLiteral("Picture not shown: %1 - %2").arg(origin.baseUrl() + asked, error)));
    }

    void markdownPictures_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QSize>("decoded");  // empty: refused
        const QString png = QString::fromLatin1(encoded(filled(400, 300), "PNG").toBase64());
        // 400 x 300 fitted to the 200-pixel width becomes 200 x 150. The 50 x 40 picture is never
        // enlarged.
        QTest::newRow("PNG fitted to the width") << QStringLiteral("data:image/png;base64,") + png << QSize(200, 150);
        QTest::newRow("small PNG as it is")
            << QStringLiteral("data:image/png;base64,") + QString::fromLatin1(encoded(filled(50, 40), "PNG").toBase64())
            << QSize(50, 40);
        // A real picture (17 MB of BMP), only too many bytes.
        QTest::newRow("over the byte cap")
            << QStringLiteral("data:image/bmp;base64,")
                   + QString::fromLatin1(encoded(filled(2400, 2400), "BMP").toBase64())
            << QSize();
        // A data URL without base64 is refused, even though its bytes begin like a PNG.
        QTest::newRow("not base64") << QStringLiteral("data:image/png,%89PNG") << QSize();
        QTest::newRow("SVG") << QStringLiteral("data:image/svg+xml;base64,")
                                    + QString::fromLatin1(svgDrawing(QStringLiteral("#none")).toBase64())
                             << QSize();
        QTest::newRow("not a picture") << QStringLiteral("data:image/png;base64,") + QStringLiteral("aGVsbG8=")
                                       << QSize();
    }

    void markdownPictures()
    {
        QFETCH(QString, address);
        QFETCH(QSize, decoded);
        testsupport::WidgetHost host(400, 600);
        auto *markdown = host.show(new ColoredMarkdownWidget(QString()));
        // The width is fixed and events are processed before the text is set, so the pictures are
        // fitted to 200 pixels.
        markdown->setFixedWidth(200);
        QCoreApplication::processEvents();
        // The spy exists before setText, so the settle signal cannot be missed. It may take up to
        // 20 s.
        QSignalSpy settled(markdown, &ColoredMarkdownWidget::picturesSettled);
        markdown->setText(QStringLiteral("Before\n\n![photo](%1)\n\nAfter").arg(address));
        QVERIFY(settled.wait(20000));

        const QTextDocument *document = markdown->document();
        QList<QTextImageFormat> images;
        // Collects the image fragments of every block in the document.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    images.append(it.fragment().charFormat().toImageFormat());
        const QString text = document->toPlainText();
        QVERIFY(text.contains(QStringLiteral("Before")) && text.contains(QStringLiteral("After")));
        if (decoded.isEmpty()) {
            QVERIFY(images.isEmpty());
            // A refused picture is replaced by this text, while the text around it is kept.
            QVERIFY(text.contains(QStringLiteral("[Picture not shown]")));
            return;
        }
        QCOMPARE(images.size(), 1);
        // The decoded picture is the document resource stored under the image format's name.
        const QImage image =
            document->resource(QTextDocument::ImageResource, QUrl(images.first().name())).value<QImage>();
        QCOMPARE(image.size(), decoded);
        // The size the document lays out must equal the decoded size.
        QCOMPARE(QSizeF(images.first().width(), images.first().height()), QSizeF(decoded));
    }
};

QTEST_MAIN(TestOutsideText)
#include "test_outside_text.moc"
