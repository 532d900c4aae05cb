// Localisation: the translation table, text lookup, the language in force and
// its change at run time.
#include <QtTest>

#include "knowledge_base_oijrvm/quorvin/library_localizations.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/preferences_store.h"
#include "qv_commons/quorvin_util.h"
#include "launcher/quorvin/translation_table.h"

#include <QLabel>

namespace {
// Column order of every row in givenRows_data: text i of a row belongs to language i here. This is
// not the order QVLocalizations::languages() reports, which puts "ru" second.
const QStringList kTableOrder = {"en", "de", "es", "ru", "zh_Hans", "pt"};

// Builds a fresh QVLocalizations through createLocale for each lookup, so the result depends only
// on the code passed and not on the language the controller currently holds.
QString textIn(const QString &language, const QString &key)
{
    return QVLocalizations(createLocale(language)).getText(key);
}

// The ending a translation must keep: "..", "...", ":", "!", "." or an emoji.
QString ending(const QString &text)
{
    // Full-width Chinese punctuation and the one-character ellipsis are folded to ASCII first, so
    // "PIN码：" and "PIN:" both end in ":" and "…" counts as "...".
    QString t = text;
    t.replace(QStringLiteral("："), QStringLiteral(":"))
        .replace(QStringLiteral("！"), QStringLiteral("!"))
        .replace(QStringLiteral("。"), QStringLiteral("."))
        .replace(QStringLiteral("…"), QStringLiteral("..."));
    // Longer endings are tried first. Otherwise "Loading.." would report "." and wrongly match a
    // translation ending in one dot. For example, "加载中.." fails "..." and returns "..".
    for (const char *e : {"...", "..", ":", "!", ".", "👇"})
        if (t.endsWith(QString::fromUtf8(e)))
            return QString::fromUtf8(e);
    // Empty means no tracked ending. Two texts without one compare equal.
    return QString();
}
} // namespace

// QtTest calls init() before every slot and every data row. Each *_data slot feeds its matching
// slot one row at a time.
class TestLocalizations : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void givenRows_data();
    void givenRows();
    void tableShape();
    void translationsKeepTheEndings();
    void creditsShape();
    void unknownKeys();
    void variableText();
    void aListMovedToTheLibraryKeepsItsLanguages_data();
    void aListMovedToTheLibraryKeepsItsLanguages();
    void createLocaleCases_data();
    void createLocaleCases();
    void supportedTest_data();
    void supportedTest();
    void startLanguage_data();
    void startLanguage();
    void changeReachesShownScreensAndPersists();
};

void TestLocalizations::init()
{
    // Initialisation is repeated before every test, so it must succeed when called again.
    QVERIFY(QVLocalizations::initialize());
    // Clears the stored language so a row that stores nothing really starts empty. Earlier
    // startLanguage rows, or the change test, leave "pt" or another code behind.
    PreferencesStore::instance()->remove(QStringLiteral("__locale_key__"));
}

void TestLocalizations::givenRows_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    // The last row, all empty, is the one key tableShape allows to be empty.
    const QList<QPair<QString, QStringList>> rows = {
        {"zlgne3jm", {"Loading..", "Wird geladen..", "Cargando..", "Загрузка..", "加载中..", "Carregando.."}},
        {"42bgj9sl", {"Pin-Code:", "PIN-Code:", "PIN:", "Пин-код:", "PIN码：", "PIN:"}},
        {"nya6b3qo",
         {"Too many invalid PIN attempts. Please try again later!",
          "Zu viele ungültige PIN-Versuche. Bitte versuche es später erneut!",
          "Demasiados intentos de PIN incorrectos. ¡Inténtalo más tarde!",
          "Слишком много неверных попыток ввода PIN-кода. Пожалуйста, попробуйте позднее!",
          "无效PIN尝试次数过多，请稍后再试！",
          "Muitas tentativas inválidas de PIN. Por favor, tente novamente mais tarde!"}},
        {"3i5gzuv3",
         {"🎮  Select a game zone..", "🎮  Spielzone auswählen..", "🎮  Selecciona una zona de juego..",
          "🎮  Выберите игровую зону..", "🎮  选择游戏区域..", "🎮  Selecione uma zona de jogo.."}},
        {"0w07mlsf", {"MEM:", "MEM:", "MEM:", "MEM:", "MEM:", "MEM:"}},
        {"3pp70acp", {"Ok", "OK", "Aceptar", "Ок", "确定", "Ok"}},
        {"63392tfs",
         {"The version is not synchronized..", "Die Version ist nicht synchronisiert..",
          "La versión no está sincronizada..", "Версия не синхронизирована.", "该版本未同步..",
          "A versão não está sincronizada.."}},
        {"p7wo2sl9",
         {"1. Select a version and download it.",
          "1. Version auswählen und herunterladen. Warten bis die Synchronisierung abgeschlossen ist.",
          "1. Selecciona una versión y descárgala. Espera a que finalice la sincronización.",
          "1. Выберите версию и скачайте её. Дождитесь завершения процесса синхронизации.",
          "1. 选择版本并下载，等待同步完成。",
          "1. Selecione uma versão e baixe-a. Aguarde a conclusão do processo de sincronização."}},
        {"cotw6ytk", {"", "", "", "", "", ""}},
    };
    // Each key becomes six rows named "key language"; for example, "3pp70acp ru" expects "Ок".
    // Every text list needs exactly kTableOrder.size() entries, or at() runs past its end.
    for (const auto &[key, texts] : rows)
        for (int i = 0; i < kTableOrder.size(); ++i)
            QTest::addRow("%s %s", qPrintable(key), qPrintable(kTableOrder.at(i)))
                << key << kTableOrder.at(i) << texts.at(i);
}

void TestLocalizations::givenRows()
{
    QFETCH(QString, key);
    QFETCH(QString, language);
    QFETCH(QString, text);
    QCOMPARE(textIn(language, key), text);
}

void TestLocalizations::tableShape()
{
    const auto &map = kTranslationsMap();
    // A list in written order that keeps repeats, unlike the map, which keeps one entry per key.
    const QStringList keys = translationKeysInFileOrder();
    QCOMPARE(keys.size(), 109);
    QCOMPARE(map.size(), 109); // so no key occurs twice
    // Every key must be exactly eight characters, each a lowercase ASCII letter or a digit.
    const QRegularExpression keyForm(QStringLiteral("^[a-z0-9]{8}$"));
    QStringList emptyKeys;
    for (const QString &key : keys) {
        QVERIFY2(keyForm.match(key).hasMatch(), qPrintable(key));
        const TranslationEntry &entry = map.value(key);
        QStringList langs = entry.keys();
        langs.sort();
        QStringList expected = kTableOrder;
        expected.sort();
        // Sorting both sides checks each entry has exactly the six table languages, no extra and
        // none missing, whatever order they are stored in.
        QVERIFY2(langs == expected, qPrintable(key));
        bool anyEmpty = false;
        for (const QString &l : kTableOrder)
            anyEmpty |= entry.value(l).isEmpty();
        if (anyEmpty)
            emptyKeys << key;
    }
    // Exactly one key may carry an empty text, in any language.
    QCOMPARE(emptyKeys, QStringList{QStringLiteral("cotw6ytk")});
    // The studio's address is one text in every language.
    for (const QString &l : kTableOrder)
        QCOMPARE(textIn(l, QStringLiteral("asppo43x")), textIn(QStringLiteral("en"), QStringLiteral("asppo43x")));
}

void TestLocalizations::translationsKeepTheEndings()
{
    // Differences the given texts themselves carry.
    const QSet<QString> exceptions = {"63392tfs/ru", "aort5ze2/ru"};
    for (const QString &key : translationKeysInFileOrder()) {
        const QString en = textIn(QStringLiteral("en"), key);
        for (const QString &l : kTableOrder) {
            if (exceptions.contains(key + u'/' + l))
                continue;
            const QString t = textIn(l, key);
            // The message names the key, language and translated text, so a failure points at one
            // cell of the table.
            QVERIFY2(ending(t) == ending(en), qPrintable(key + u' ' + l + u' ' + t));
            // A leading marker must appear in both texts or in neither. For example, p7wo2sl9
            // starts with "1. " in all six languages.
            for (const char *lead : {"🎮  ", "🚀 ", "* ", "1. ", "2. ", "3. "})
                QVERIFY2(en.startsWith(QString::fromUtf8(lead)) == t.startsWith(QString::fromUtf8(lead)),
                         qPrintable(key + u' ' + l));
        }
    }
}

void TestLocalizations::creditsShape()
{
    for (const QString &l : kTableOrder) {
        const QStringList lines = textIn(l, QStringLiteral("aort5ze2")).split(u'\n');
        // Counted by splitting on newlines: 17 lines in every language except Russian, which has
        // 16.
        QCOMPARE(lines.size(), l == QLatin1String("ru") ? 16 : 17);
        QVERIFY(!lines.at(0).isEmpty());
        // The first line holds text and is followed by two blank lines.
        QVERIFY(lines.at(1).isEmpty() && lines.at(2).isEmpty());
        // The last line must contain the text of asppo43x in the same language, which tableShape
        // requires to be the same in all six.
        QVERIFY(lines.last().contains(textIn(l, QStringLiteral("asppo43x"))));
    }
}

void TestLocalizations::unknownKeys()
{
    // An unknown key yields an empty string, not the key itself, and an empty key does the same.
    QCOMPARE(textIn(QStringLiteral("en"), QStringLiteral("zzzzzzzz")), QString());
    QCOMPARE(textIn(QStringLiteral("en"), QString()), QString());
    // A language outside the six finds no column.
    QCOMPARE(textIn(QStringLiteral("fr"), QStringLiteral("zlgne3jm")), QString());
}

// One list of texts, written once and handed to the launcher and to the
// knowledge base, which list Spanish and German in opposite orders.
template <class Texts>
Texts movedList()
{
    // Written in neither library's order, so both lookups can only succeed by matching the
    // language code, not the position.
    return {{"en", "English"}, {"ru", "Русский"},  {"es", "Español"},
            {"de", "Deutsch"}, {"zh_Hans", "中文"}, {"pt", "Português"}};
}

void TestLocalizations::aListMovedToTheLibraryKeepsItsLanguages_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("en") << "en" << "English";
    QTest::newRow("ru") << "ru" << "Русский";
    QTest::newRow("es") << "es" << "Español";
    QTest::newRow("de") << "de" << "Deutsch";
    QTest::newRow("zh_Hans") << "zh_Hans" << "中文";
    QTest::newRow("pt") << "pt" << "Português";
    // A language outside the table falls back to the English entry.
    QTest::newRow("fr, English") << "fr" << "English";
}

void TestLocalizations::aListMovedToTheLibraryKeepsItsLanguages()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    // Each keeps the order its screens are written in.
    QCOMPARE(QVLocalizations::languages(), QStringList({"en", "ru", "es", "de", "zh_Hans", "pt"}));
    QCOMPARE(knowledge_base_oijrvm::QVLocalizations::languages(),
             QStringList({"en", "ru", "de", "es", "zh_Hans", "pt"}));
    QCOMPARE(QVLocalizations(createLocale(language)).getVariableText(movedList<VariableTexts>()), text);
    QCOMPARE(knowledge_base_oijrvm::QVLocalizations(language).getVariableText(
                 movedList<knowledge_base_oijrvm::VariableTexts>()),
             text);
}

void TestLocalizations::variableText()
{
    const VariableTexts t{{"en", "en"}, {"ru", "ru"}, {"es", "es"}, {"de", "de"}, {"zh_Hans", "zh"}, {"pt", "pt"}};
    // The table code "zh_Hans" picks the entry stored under that key, here "zh".
    QCOMPARE(QVLocalizations(createLocale("zh_Hans")).getVariableText(t), QStringLiteral("zh"));
    QCOMPARE(QVLocalizations(createLocale("en")).getVariableText(t), QStringLiteral("en"));
    QCOMPARE(QVLocalizations(createLocale("de")).getVariableText(t), QStringLiteral("de"));
    // An unsupported language falls back to English.
    QCOMPARE(QVLocalizations(createLocale("fr")).getVariableText(t), QStringLiteral("en"));
    // A supported language that is missing from the map gets an empty string, not the English
    // entry.
    QCOMPARE(QVLocalizations(createLocale("pt")).getVariableText({{"en", "en"}}), QString());
    // The index is the position in languages(): "pt" is last at 5, and an unsupported code gets 0,
    // English.
    QCOMPARE(QVLocalizations(createLocale("pt")).languageIndex(), 5);
    QCOMPARE(QVLocalizations(createLocale("fr")).languageIndex(), 0);
}

void TestLocalizations::createLocaleCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("localeText");
    // createLocale splits on "_". The first part is the language and the last is the script;
    // anything between is dropped.
    QTest::newRow("zh_Hans") << "zh_Hans" << "zh" << "Hans" << "zh_Hans";
    QTest::newRow("pt") << "pt" << "pt" << "" << "pt";
    // For example, "a_b_c" gives language "a" and script "c", so text() rebuilds "a_c".
    QTest::newRow("two underscores") << "a_b_c" << "a" << "c" << "a_c";
}

void TestLocalizations::createLocaleCases()
{
    QFETCH(QString, text);
    QFETCH(QString, language);
    QFETCH(QString, script);
    QFETCH(QString, localeText);
    const QVLocale l = createLocale(text);
    QCOMPARE(l.languageCode, language);
    QCOMPARE(l.scriptCode, script);
    // No input here ever fills the country code.
    QVERIFY(l.countryCode.isEmpty());
    QCOMPARE(l.text(), localeText);
}

void TestLocalizations::supportedTest_data()
{
    QTest::addColumn<QString>("localeText");
    QTest::addColumn<bool>("supported");
    QTest::newRow("zh_Hans") << "zh_Hans" << true;
    // A trailing "_" with nothing after it still counts as "en".
    QTest::newRow("en_") << "en_" << true;
    QTest::newRow("pt") << "pt" << true;
    // Bare "zh" and "en_US" match no table code, since the table only has "zh_Hans" and plain
    // "en".
    QTest::newRow("zh alone") << "zh" << false;
    QTest::newRow("en_US") << "en_US" << false;
    // An empty string is not supported.
    QTest::newRow("empty") << "" << false;
}

void TestLocalizations::supportedTest()
{
    QFETCH(QString, localeText);
    QFETCH(bool, supported);
    QCOMPARE(QVLocalizationsDelegate::isSupportedText(localeText), supported);
}

void TestLocalizations::startLanguage_data()
{
    // "-" means no value is written at all. An empty string is written and must act like nothing
    // stored.
    QTest::addColumn<QString>("stored"); // "-" for nothing stored
    QTest::addColumn<QStringList>("system");
    QTest::addColumn<QString>("language");
    QTest::newRow("system ru") << "-" << QStringList{"ru-RU"} << "ru";
    QTest::newRow("system es-MX") << "-" << QStringList{"es-MX"} << "es";
    // POSIX-style names with a region and an encoding suffix still resolve to their language.
    QTest::newRow("system de_AT posix") << "-" << QStringList{"de_AT.UTF-8"} << "de";
    QTest::newRow("system ja") << "-" << QStringList{"ja-JP"} << "en";
    // System languages are tried in order, and the first supported one wins.
    QTest::newRow("system fr then ru") << "-" << QStringList{"fr-FR", "ru"} << "ru";
    // Any Chinese system language, even Traditional script, maps to zh_Hans.
    QTest::newRow("system zh-Hant-TW") << "-" << QStringList{"zh-Hant-TW"} << "zh_Hans";
    QTest::newRow("system zh-CN") << "-" << QStringList{"zh-CN"} << "zh_Hans";
    // A stored language beats the system list.
    QTest::newRow("stored pt beats system de") << "pt" << QStringList{"de-DE"} << "pt";
    QTest::newRow("stored zh_Hans") << "zh_Hans" << QStringList{"en-US"} << "zh_Hans";
    QTest::newRow("stored empty is none") << "" << QStringList{"ru"} << "ru";
    // A stored but unsupported code gives English and does not fall through to the system list.
    QTest::newRow("stored unknown gives English") << "fr" << QStringList{"ru"} << "en";
}

void TestLocalizations::startLanguage()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, system);
    QFETCH(QString, language);
    if (stored != QLatin1String("-"))
        PreferencesStore::instance()->setString(QStringLiteral("__locale_key__"), stored);
    // The controller is a singleton, so each row re-initialises the same instance.
    auto *controller = QVLanguageController::instance();
    controller->initializeFromStore(system);
    QCOMPARE(controller->languageCode(), language);
    // QVLocalizations::of() with no widget must follow the controller's choice.
    QCOMPARE(QVLocalizations::of().languageCode(), language);
}

void TestLocalizations::changeReachesShownScreensAndPersists()
{
    auto *controller = QVLanguageController::instance();
    // With nothing stored (init cleared it), the en-US system list starts in English.
    controller->initializeFromStore({QStringLiteral("en-US")});

    // Two shown "screens" that follow the language without being recreated.
    QWidget window;
    auto *title = new QLabel(&window);
    auto *nav = new QLabel(&window);
    auto refresh = [&] {
        title->setText(QVLocalizations::of(title).getText(QStringLiteral("y5s4spjo")));
        nav->setText(QVLocalizations::of(nav).getText(QStringLiteral("6ev1hpld")));
    };
    // Labels are filled once by hand. follow only re-runs refresh on later changes.
    refresh();
    QVLanguageController::follow(&window, refresh);
    window.show();
    QCOMPARE(title->text(), QStringLiteral("Settings"));

    QSignalSpy changed(controller, &QVLanguageController::languageChanged);
    const QLabel *before = title;
    // setAppLanguage must emit languageChanged once, and the followed refresh must rewrite both
    // labels.
    setAppLanguage(&window, QStringLiteral("pt"));
    QCOMPARE(changed.size(), 1);
    // Comparing pointers shows the label was updated in place, not rebuilt.
    QCOMPARE(title, before);
    QCOMPARE(title->text(), QStringLiteral("Configurações"));
    QCOMPARE(nav->text(), QStringLiteral("Versões"));

    // The same language again notifies nobody.
    setAppLanguage(&window, QStringLiteral("pt"));
    QCOMPARE(changed.size(), 1);

    // What a restart reads, with the system in German.
    PreferencesStore reopened(PreferencesStore::instance()->filePath());
    QCOMPARE(reopened.getString(QStringLiteral("__locale_key__")).value_or(QString()), QStringLiteral("pt"));
    // Initialising again with a German system list must keep the stored "pt".
    controller->initializeFromStore({QStringLiteral("de-DE")});
    QCOMPARE(controller->languageCode(), QStringLiteral("pt"));
}

// QTEST_MAIN creates the application object the QWidget and QLabel need. The moc include is
// required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLocalizations)
#include "test_localizations.moc"
