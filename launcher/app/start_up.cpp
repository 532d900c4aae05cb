#include "launcher/app/start_up.h"

#include "launcher/actions/version_folders.h"

#include "knowledge_base_oijrvm/custom_code/library_functions.h"
#include "knowledge_base_oijrvm/quorvin/library_localizations.h"
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "knowledge_base_oijrvm/quorvin/web_content.h"
#include "launcher/actions/system_id_wait.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/desktop/auto_updater.h"
#include "launcher/custom_code/desktop/desktop_shell.h"
#include "launcher/custom_code/device_agent_server/device_agent_settings.h"
#include "launcher/custom_code/platform/secret_protection.h"
#include "launcher/custom_code/download_service/part_file_sweep.h"
#include "launcher/custom_code/platform/freed_memory.h"
#include "launcher/custom_code/widgets/snack_bar.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/game_folders.h"
#include "launcher/custom_code/actions/stable_device_id.h"
#include "launcher/environment_values.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/preferences_store.h"
#include "launcher/quorvin/qv_async_callback.h"
#include "launcher/quorvin/web_content.h"
#include "launcher/venue_settings.h"
#include "qv_commons/bounded_picture.h"
#include "qv_commons/file_ownership.h"
#include "qv_commons/gpu_presence.h"
#include "qv_commons/web_graphics.h"
#include "qv_theme/quorvin_style.h"
#include "qv_theme/quorvin_theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

void startSystemId()
{
    data_actions::expectSystemId();
    getStableDeviceIDAsync(QCoreApplication::instance(), [](const std::optional<QString> &id) {
        if (id)
            QVAppState::instance()->systemID = calculateSHA256(*id);
        data_actions::systemIdKnown();
    });
}

void initPlatform()
{
    returnFreedBigBlocks();
    QVAppState *state = QVAppState::instance();
    state->platformIndex = 1;
    state->appVersion = getAppVersion();
}

QStringList tightenOwnFolders()
{
    QStringList notices;
    auto note = [&notices](const FolderClaim &claim) {
        if (!claim.notice.isEmpty())
            notices << claim.notice;
    };
    for (const auto location : {QStandardPaths::AppDataLocation, QStandardPaths::AppConfigLocation,
                                QStandardPaths::CacheLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        // The vendor folder first: while it is open, another user can put her
        // own folder in the launcher's place. Above it is the user's own.
        const QFileInfo above(QFileInfo(folder).absolutePath());
        if (!QCoreApplication::organizationName().isEmpty()
            && above.fileName() == QCoreApplication::organizationName())
            note(claimOwnFolder(above.absoluteFilePath(), false));
        note(claimOwnFolder(folder, true));
    }
    return notices;
}

QStringList claimOwnConfigFiles()
{
    // Each reader checks again when it reads (the headset server's file, for
    // one, while the launcher runs).
    QStringList notices;
    for (const QString &file : {VenueSettings::filePath(), DeviceAgentSettings::filePath(), UpdaterSettings::filePath(),
                                secret_protection::keyFile()}) {
        if (file.isEmpty())
            continue;
        if (const FileClaim claim = claimOwnFile(file); !claim.notice.isEmpty())
            notices << claim.notice;
    }
    return notices;
}

QString movedAsideNotice(const QList<MovedAside> &moved)
{
    QStringList lines;
    for (const MovedAside &item : moved) {
        const QString path = QDir::toNativeSeparators(item.path);
        const QString aside = QFileInfo(item.aside).fileName();
        if (item.tag == QLatin1String("broken"))
            lines << QStringLiteral("%1 could not be read and was moved aside as %2.").arg(path, aside);
        else if (item.tag == QLatin1String("another-user"))
            lines << QStringLiteral("%1 belonged to another user of this PC and was moved aside as %2.").arg(path, aside);
        else
            lines << QStringLiteral("%1 was moved aside as %2.").arg(path, aside);
    }
    if (lines.isEmpty())
        return {};
    lines << QStringLiteral("The launcher uses new ones in their place.");
    return lines.join(u'\n');
}

void reportStartNotices(const QStringList &notices)
{
    for (const QString &notice : notices)
        logMessage(notice);
    // A zero timer runs once the event loop does: the window is made and shown by then.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        const QString text = movedAsideNotice(takeMovedAside());
        if (text.isEmpty())
            return;
        const auto theme = QuorvinTheme::of();
        // Longer than the 4 s of a failed request: it names files to look at,
        // and the first failed request's clear does not take it away.
        showSnackBar(nullptr, SnackBarMessage{text, theme.alternate, theme.warning, 10000, true});
    });
}

void connectLowerFloorLogs()
{
    QVAsyncCallback::setFailureLog([](const QString &text) { logMessage(text); });
    bounded_picture::setRefusalLog([](const QString &text) { logMessage(text); });
    knowledge_base_oijrvm::setLogWriter([](const QString &text) { logMessage(text); });
}

void startServices()
{
    // Before anything in them is read; the day log, which needs the store,
    // says what was seen.
    const QStringList folderNotices = tightenOwnFolders() + claimOwnConfigFiles();
    // The router's location always follows goNamed; there is no option to turn on.
    auto &environment = QVDevEnvironmentValues::instance();
    environment.initialize();

    auto &library = QVLibraryValues::instance();
    library.backendUrl = environment.serviceAPIUrl;
    library.anonKey = environment.serviceAPIKey;
    library.apiKey = environment.serviceFunctionsSecret;
    library.partnerWebAddress = VenueSettings::value(VenueSettings::kKnowledgePartnerAddress);
    library.documentServicePrefix = VenueSettings::value(VenueSettings::kKnowledgeDocumentPrefix);
    library.whatsAppChat = VenueSettings::value(VenueSettings::kSupportWhatsAppChat);
    library.telegramBotRu = VenueSettings::value(VenueSettings::kTelegramBotRu);
    library.telegramBotInternational = VenueSettings::value(VenueSettings::kTelegramBotInternational);

    file_logging::setRetentionProvider([] { return QVAppState::instance()->logRetentionDays(); });
    connectLowerFloorLogs();
    initSentry([] { return QVAppState::instance()->pinCode(); });
    initSystemTray();
    initAutoUpdates();
    startSystemId();
    QVLocalizations::initialize();
    QVAppState::instance()->initializePersistedState();
    // Only now: a store moved aside leaves the day log at its default, off.
    QStringList notices = folderNotices;
    if (const QString store = PreferencesStore::instance()->notice(); !store.isEmpty())
        notices << store;
    reportStartNotices(notices);
    initPlatform();
    initializeWindow();
    clearLogs();
    // Before any download of this run begins: what part files remain are a dead launcher's.
    sweepOrphanPartFiles(getDownloadsPath());
}

void startFonts()
{
    QuorvinTheme::registerFonts(QDir(QCoreApplication::applicationDirPath()).filePath("assets"));
    // Plain widgets get the theme font and its Chinese and emoji fallbacks too.
    QApplication::setFont(QuorvinTheme::of().bodyMedium().font());
}

void startWebGraphics(std::optional<bool> forced)
{
    // An operator's choice needs no look at the hardware.
    qv::useWebGraphics(
        qv::chooseWebGraphics(forced, !forced && qv::gpuDrawsHere(qv::pcHasGpu(), qv::sharedContextRenderer)));
}

void startWebEngine()
{
    // Either module missing is logged by its loader; the pages then show no web content.
    if (QVWebContentFactory *web = web_content::factory())
        web->warmUp();
    knowledge_base_oijrvm::webFactory();
}

void startLook()
{
    QApplication::setStyle(new QuorvinStyle);
    QVLanguageController::instance()->initializeFromStore();
    // The knowledge base follows the launcher's language; it has no choice of its own.
    auto *language = QVLanguageController::instance();
    knowledge_base_oijrvm::QVLibraryLanguage::instance()->setLocale(language->languageCode());
    QObject::connect(language, &QVLanguageController::languageChanged, [language] {
        knowledge_base_oijrvm::QVLibraryLanguage::instance()->setLocale(language->languageCode());
    });
}
