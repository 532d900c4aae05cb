// The screenshot program: the launcher's own start-up and window, built from
// the same libraries, on one page with an optional made-up state and sample
// dialog, written to a PNG. The launcher itself carries none of this.
#include "knowledge_base_oijrvm/quorvin/library_values.h"
#include "launcher/app/my_app.h"
#include "launcher/app/screenshot/sample_backend.h"
#include "launcher/app/screenshot/sample_state.h"
#include "launcher/app/screenshot/screenshot_driver.h"
#include "launcher/app/start_up.h"
#include "launcher/custom_code/widgets/snack_bar.h"
#include "launcher/environment_values.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>

int main(int argc, char **argv)
{
    // Set before QApplication exists and before startServices: QStandardPaths builds the writable
    // folders from these names, and tightenOwnFolders compares the folder above each one with the
    // organization name.
    QCoreApplication::setOrganizationName(QStringLiteral("Holvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes what the launcher's window shows on one page to a PNG."));
    parser.addHelpOption();
    const QCommandLineOption route(QStringLiteral("route"), QStringLiteral("The page: a route name or path."),
                                   QStringLiteral("route"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("The PNG to write."), QStringLiteral("file"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("The window's size, <width>x<height>."),
                                  QStringLiteral("size"));
    const QCommandLineOption dialog(QStringLiteral("dialog"), QStringLiteral("A sample dialog opened over the page."),
                                    QStringLiteral("name"));
    const QCommandLineOption state(QStringLiteral("state"), QStringLiteral("A made-up app state (JSON)."),
                                   QStringLiteral("file"));
    // The fourth argument is the default, so value(delay) gives "1500" when --delay is absent and
    // the check below always has a text to parse.
    const QCommandLineOption delay(QStringLiteral("delay"), QStringLiteral("Milliseconds before the grab (1500)."),
                                   QStringLiteral("ms"), QStringLiteral("1500"));
    const QCommandLineOption tree(QStringLiteral("widget-tree"), QStringLiteral("Also write the shown widgets here."),
                                  QStringLiteral("file"));
    parser.addOptions({route, out, size, dialog, state, delay, tree});
    parser.process(app);

    ScreenshotRequest request;
    request.path = parser.value(out);
    // Exit status 2 marks a bad command line; 1, further down, marks a failure while starting.
    if (request.path.isEmpty()) {
        qWarning().noquote() << "--out <file.png> is needed";
        return 2;
    }
    if (parser.isSet(size)) {
        QString error;
        // Without --size, request.size keeps whatever ScreenshotRequest starts with; a text that
        // parseWindowSize refuses stops the program with the error it filled in.
        const std::optional<QSize> wanted = parseWindowSize(parser.value(size), &error);
        if (!wanted) {
            qWarning().noquote() << "--size" << error;
            return 2;
        }
        request.size = *wanted;
    }
    bool delayOk = false;
    // toInt accepts only a whole number: "2s" fails it, and "-5" parses but is refused by the sign
    // check.
    request.delayMs = parser.value(delay).toInt(&delayOk);
    if (!delayOk || request.delayMs < 0) {
        qWarning().noquote() << "--delay" << parser.value(delay) << "is not a number of milliseconds";
        return 2;
    }
    request.dialog = parser.value(dialog);
    request.widgetTree = parser.value(tree);

    startServices();
    // Made-up data over what start-up recorded (the launcher's own version too).
    if (parser.isSet(state)) {
        QString error;
        if (!applySampleState(parser.value(state), &error)) {
            qWarning().noquote() << "Sample state not applied:" << error;
            return 1;
        }
    }
    // Every call of the pages is answered by the samples, on loopback.
    auto *backend = new SampleBackend(sampleBackendAnswers(), &app);
    if (!backend->start()) {
        qWarning().noquote() << "The sample backend could not listen on 127.0.0.1";
        return 1;
    }
    // Both values are overwritten after startServices, which copied serviceAPIUrl into backendUrl;
    // setting only one would leave either the launcher or the knowledge base calling the
    // configured service instead of the samples.
    QVDevEnvironmentValues::instance().serviceAPIUrl = backend->baseUrl();
    QVLibraryValues::instance().backendUrl = backend->baseUrl();
    startFonts();
    startLook();
    // A blinking cursor would make two shots of one command differ.
    QApplication::setCursorFlashTime(0);

    // Made after the fonts, the style and the zero flash time are set, so its widgets start with
    // them; it stays alive until app.exec() returns.
    MyApp root(nullptr, parser.value(route));
    snack_bar::setMainWindow(&root);
    // The driver's callback ends the event loop, so app.exec() returns 0 when the shot succeeded
    // and 1 otherwise, and main returns that as the exit status.
    new ScreenshotDriver(&root, request, [](bool ok) { QCoreApplication::exit(ok ? 0 : 1); });
    return app.exec();
}
