#include "knowledge_base_oijrvm/quorvin/library_localizations.h"
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/desktop_shell.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/stable_device_id.h"
#include "launcher/custom_code/desktop/single_instance.h"
#include "launcher/custom_code/widgets/snack_bar.h"
#include "launcher/environment_values.h"
#include "launcher/my_app.h"
#include "launcher/sample_state.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/venue_settings.h"
#include "qv_theme/quorvin_style.h"
#include "qv_theme/quorvin_theme.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>

// Start-up: every step finishes before the next begins, and only then is the
// first screen shown.
int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Holvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
    QApplication app(argc, argv);

    // Before anything is read or written: a second launcher on this PC would
    // share the store and the headsets' port. It shows the first one and leaves.
    SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (!instance.acquire()) {
        qInfo().noquote() << "The launcher is already running; its window was asked to come to the front.";
        return 0;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, [] { desktop_shell::showMainWindow(); });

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

    initSentry();
    initSystemTray();
    initAutoUpdates();
    initSystemID();
    QVLocalizations::initialize();
    QVAppState::instance()->initializePersistedState();
    initPlatform();
    initializeWindow();
    clearLogs();
    // QV_SAMPLE_STATE=<file.json>: made-up data for screenshots, over what start-up
    // recorded (the launcher's own version too).
    if (const QString sample = qEnvironmentVariable("QV_SAMPLE_STATE"); !sample.isEmpty()) {
        QString error;
        if (!applySampleState(sample, &error)) {
            qWarning().noquote() << "Sample state not applied:" << error;
            return 1;
        }
    }

    QuorvinTheme::registerFonts(QDir(QCoreApplication::applicationDirPath()).filePath("assets"));
    // Plain widgets get the theme font and its Chinese and emoji fallbacks too.
    QApplication::setFont(QuorvinTheme::of().bodyMedium().font());
    QApplication::setStyle(new QuorvinStyle);
    QVLanguageController::instance()->initializeFromStore();
    // The knowledge base follows the launcher's language; it has no choice of its own.
    auto *language = QVLanguageController::instance();
    knowledge_base_oijrvm::QVLibraryLanguage::instance()->setLocale(language->languageCode());
    QObject::connect(language, &QVLanguageController::languageChanged, [language] {
        knowledge_base_oijrvm::QVLibraryLanguage::instance()->setLocale(language->languageCode());
    });

    // The root screen shows the splash for one second, then the starting page.
    MyApp root;
    snack_bar::setMainWindow(&root);
    return app.exec();
}
