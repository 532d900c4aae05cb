// Writes over a good file while the test holds this process to a file-size
// limit (RLIMIT_FSIZE, SIGXFSZ ignored), the way a full disk cuts a write short.
// Arguments: store|whole <file> <bytes>
//            guard <data folder>: takes the one-launcher guard, prints
//            "acquired" or "refused", and once acquired waits for a later
//            start to ask for the window ("asked").
#include "launcher/custom_code/desktop/single_instance.h"
#include "launcher/quorvin/preferences_store.h"
#include "qv_commons/whole_file.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("guard")) {
        SingleInstance guard(args[2]);
        if (!guard.acquire()) {
            std::printf("refused\n");
            return 0;
        }
        QObject::connect(&guard, &SingleInstance::activationRequested, &app, [] {
            std::printf("asked\n");
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        std::printf("acquired\n");
        std::fflush(stdout);
        return app.exec();
    }
    if (args.size() < 4)
        return 2;
    const qsizetype size = args[3].toLongLong();
    if (args[1] == QLatin1String("store")) {
        PreferencesStore store(args[2]);
        return store.setString(QStringLiteral("qv_device"), QString(size, QLatin1Char('z'))) ? 0 : 1;
    }
    QString error;
    if (writeWholeFile(args[2], QByteArray(size, 'y'), &error))
        return 0;
    std::fprintf(stderr, "writeWholeFile: %s\n", qPrintable(error));
    return 1;
}
