// Runs one download job and never exits by itself: the test
// kills it with SIGKILL in the middle of the transfer. With "report" last it
// prints the run's error to stderr and exits (0 when the run completed), for a
// test that holds it to a file-size limit.
// Arguments: downloads-root system-name base-url relative-path size hash [report]
#include "launcher/custom_code/download_service/download_files_job.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 7)
        return 2;
    FileManifestStruct entry;
    entry.setBaseUrl(args[3]);
    entry.setRelativePath(args[4]);
    entry.setSize(args[5].toLongLong());
    entry.setHash(args[6]);
    VersionFolderRule rule;
    rule.downloadsRoot = args[1];
    DownloadFilesJob job({args[2], {entry}, rule});
    job.setAutoDelete(false);
    if (args.size() > 7 && args[7] == QLatin1String("report")) {
        QObject::connect(&job, &DownloadFilesJob::finished, &app, [](const DownloadFilesResult &result) {
            std::fprintf(stderr, "%s\n", qPrintable(result.error));
            QCoreApplication::exit(result.complete ? 0 : 1);
        });
    }
    job.start();
    return app.exec();
}
