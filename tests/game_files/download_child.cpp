// Runs one download run of the service and never exits by itself: the test
// kills it with SIGKILL in the middle of the transfer. With "report" last it
// prints the run's error to stderr and exits (0 when the run completed), for a
// test that holds it to a file-size limit.
// Arguments: downloads-root system-name base-url relative-path size hash [report]
#include "launcher/app_state.h"
#include "launcher/custom_code/download_service/downloading_files_service.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 7)
        return 2;
    QVAppState::instance()->reset();
    QVAppState::instance()->setDownloadsPath(args[1]);
    FileManifestStruct entry;
    entry.setBaseUrl(args[3]);
    entry.setRelativePath(args[4]);
    entry.setSize(args[5].toLongLong());
    entry.setHash(args[6]);
    DownloadingFilesService service;
    if (args.size() > 7 && args[7] == QLatin1String("report")) {
        QObject::connect(&service, &DownloadingFilesService::finished, &app, [](bool ok, const QString &error) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    service.reinitialize({entry}, args[2], std::nullopt);
    service.downloadFiles(VersionFolderRule::current());
    return app.exec();
}
