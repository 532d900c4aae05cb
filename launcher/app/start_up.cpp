#include "launcher/app/start_up.h"

#include "launcher/actions/version_folders.h"

#include "knowledge_base_oijrvm/quorvin/library_localizations.h"
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "knowledge_base_oijrvm/quorvin/web_content.h"
#include "launcher/actions/system_id_wait.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/desktop/desktop_shell.h"
#include "launcher/custom_code/download_service/part_file_sweep.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/game_folders.h"
#include "launcher/custom_code/actions/stable_device_id.h"
#include "launcher/environment_values.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/qv_async_callback.h"
#include "launcher/quorvin/web_content.h"
#include "launcher/venue_settings.h"
#include "qv_commons/bounded_picture.h"
#include "qv_commons/whole_file.h"
#include "qv_theme/quorvin_style.h"
#include "qv_theme/quorvin_theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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

void startServices()
{
    // Before anything in them is read; the day log, which needs the store,
    // says what was seen.
    const QStringList folderNotices = tightenOwnFolders();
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

    // The lower floors log through what start-up hands them.
    file_logging::setRetentionProvider([] { return QVAppState::instance()->logRetentionDays(); });
    QVAsyncCallback::setFailureLog([](const QString &text) { logMessage(text); });
    bounded_picture::setRefusalLog([](const QString &text) { logMessage(text); });
    initSentry([] { return QVAppState::instance()->pinCode(); });
    initSystemTray();
    initAutoUpdates();
    startSystemId();
    QVLocalizations::initialize();
    QVAppState::instance()->initializePersistedState();
    for (const QString &notice : folderNotices)
        logMessage(notice);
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
