// The dialogs of the game screens: the trailer dialog and the text dialog on
// the in-window host.
#include "launcher/app_state.h"
#include "launcher/custom_code/widgets/colored_markdown_widget.h"
#include "launcher/custom_code/widgets/second_player.h"
#include "launcher/dialogs/change_log_dialog/change_log_dialogue_widget.h"
#include "launcher/dialogs/change_log_dialog/show_change_log_dialog.h"
#include "launcher/dialogs/game_info_dialog/game_info_dialog_widget.h"
#include "launcher/dialogs/game_info_dialog/show_game_info_dialog.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/quorvin_icon_button.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

struct Window
{
    QWidget window;
    Window()
    {
        window.resize(1024, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

template<class T>
T *openDialogContent(QWidget *window)
{
    const QList<DialogHost *> hosts = DialogHost::openHosts(window);
    return hosts.isEmpty() ? nullptr : qobject_cast<T *>(hosts.last()->content());
}

} // namespace

class TestGameDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void trailerPlayerByAddress_data();
    void trailerPlayerByAddress();
    void trailerFillsTheWindowAndCloses();

    void changeLogTitleIsPlainAndHasAFallback_data();
    void changeLogTitleIsPlainAndHasAFallback();
    void changeLogLongTextScrollsUnderTheHeader();
    void changeLogClosesByIconAndOutsideTap();
};

void TestGameDialogs::init()
{
    QVAppState::instance()->platformIndex = 1;
}

void TestGameDialogs::trailerPlayerByAddress_data()
{
    QTest::addColumn<bool>("hasAddress");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("player");
    QTest::newRow("none") << false << QString() << false;
    QTest::newRow("empty") << true << QString() << false;
    QTest::newRow("the word null") << true << QStringLiteral("null") << false;
    QTest::newRow("http") << true << QStringLiteral("http://127.0.0.1:9/trailer.mp4") << true;
}

void TestGameDialogs::trailerPlayerByAddress()
{
    QFETCH(bool, hasAddress);
    QFETCH(QString, address);
    QFETCH(bool, player);
    GameMetadataStruct game;
    if (hasAddress)
        game.setVideoUrlHd(address);
    game.setVideoUrl(QStringLiteral("http://127.0.0.1:9/low.mp4")); // never the one played
    GameInfoDialogWidget dialog(game);
    QCOMPARE(dialog.player() != nullptr, player);
    QVERIFY(!dialog.macPlayer());
    if (player)
        QCOMPARE(dialog.player()->params().videoUrl, address);
}

void TestGameDialogs::trailerFillsTheWindowAndCloses()
{
    Window w;
    GameMetadataStruct game;
    int done = 0;
    showGameInfoDialog(&w.window, game, [&done] { ++done; });
    auto *dialog = openDialogContent<GameInfoDialogWidget>(&w.window);
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("-"));
    QCOMPARE(DialogHost::openHosts(&w.window).last()->boxGeometry(), w.window.rect());
    w.window.resize(1200, 900);
    QTRY_COMPARE(DialogHost::openHosts(&w.window).last()->boxGeometry(), w.window.rect());

    // A title with markup stays text.
    game.setTitle(QStringLiteral("<img src=file:///etc/passwd>"));
    GameInfoDialogWidget titled(game);
    QCOMPARE(titled.titleLabel()->textFormat(), Qt::PlainText);

    dialog->closeButton()->press();
    QTRY_COMPARE(done, 1);
    QVERIFY(DialogHost::openHosts(&w.window).isEmpty());
}

void TestGameDialogs::changeLogTitleIsPlainAndHasAFallback_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QString() << QStringLiteral("Title");
    QTest::newRow("cyrillic") << QStringLiteral("Версия 2") << QStringLiteral("Версия 2");
    QTest::newRow("markup") << QStringLiteral("<b>1.0</b>") << QStringLiteral("<b>1.0</b>");
}

void TestGameDialogs::changeLogTitleIsPlainAndHasAFallback()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    ChangeLogDialogueWidget dialog(QString(), title);
    QCOMPARE(dialog.titleLabel()->text(), shown);
    QCOMPARE(dialog.titleLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(dialog.body()->text(), QString());
}

void TestGameDialogs::changeLogLongTextScrollsUnderTheHeader()
{
    Window w;
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("- строка %1 第%1行\n").arg(i);
    showChangeLogDialog(&w.window, QStringLiteral("1.2"), text);
    auto *dialog = openDialogContent<ChangeLogDialogueWidget>(&w.window);
    QVERIFY(dialog);
    QCOMPARE(DialogHost::openHosts(&w.window).last()->boxGeometry().size(), QSize(973, 760));
    QCOMPARE(dialog->body()->text(), text);
    QScrollBar *bar = dialog->scrollArea()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    const QPoint titleAt = dialog->titleLabel()->mapTo(dialog, QPoint());
    bar->setValue(bar->maximum());
    QCOMPARE(dialog->titleLabel()->mapTo(dialog, QPoint()), titleAt);
    QVERIFY(dialog->titleLabel()->isVisible());

    // A text that fits the panel's width has nothing to scroll, though it
    // would be tall in a narrow first guess.
    QString fits;
    for (int i = 0; i < 12; ++i)
        fits += QStringLiteral("- Арена «Северный порт» принимает восемь игроков 北港 %1\n").arg(i);
    showChangeLogDialog(&w.window, QStringLiteral("1.3"), fits);
    auto *shortOne = openDialogContent<ChangeLogDialogueWidget>(&w.window);
    QTRY_VERIFY(shortOne->body()->width() > 500);
    QTRY_COMPARE(shortOne->scrollArea()->verticalScrollBar()->maximum(), 0);
}

void TestGameDialogs::changeLogClosesByIconAndOutsideTap()
{
    Window w;
    int done = 0;
    showChangeLogDialog(&w.window, QString(), QStringLiteral("text"), [&done] { ++done; });
    auto *dialog = openDialogContent<ChangeLogDialogueWidget>(&w.window);
    QVERIFY(dialog);
    dialog->closeButton()->press();
    QTRY_COMPARE(done, 1);

    showChangeLogDialog(&w.window, QString(), QStringLiteral("text"), [&done] { ++done; });
    DialogHost *host = DialogHost::openHosts(&w.window).last();
    QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(3, 3));
    QTRY_COMPARE(done, 2);
    QTRY_VERIFY(DialogHost::openHosts(&w.window).isEmpty());
}

QTEST_MAIN(TestGameDialogs)
#include "test_game_dialogs.moc"
