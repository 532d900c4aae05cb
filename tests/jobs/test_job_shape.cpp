// The one shape every job keeps (job.h), checked on each job for real: a
// program run, a version's sync and download against a file server on
// 127.0.0.1, and the launcher update's download.
#include "launcher/actions/version_folders.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/crc32_check.h"
#include "launcher/custom_code/actions/process_job.h"
#include "launcher/custom_code/actions/sync_files.h"
#include "launcher/custom_code/actions/sync_marker.h"
#include "launcher/custom_code/desktop/update_download.h"
#include "launcher/custom_code/download_service/download_files_job.h"
#include "tests/support/file_server.h"
#include "tests/support/script_files.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testsupport::FileServer;

namespace {

// A job of any kind with a spy on its own finished.
struct Made
{
    QPointer<Job> job;
    std::unique_ptr<QSignalSpy> finished;
    // The JobResult part of the nth finished.
    std::function<JobResult(int)> result;
};

template<typename J, typename R>
Made watch(J *job)
{
    Made made;
    made.job = job;
    made.finished = std::make_unique<QSignalSpy>(job, &J::finished);
    QSignalSpy *spy = made.finished.get();
    made.result = [spy](int n) { return JobResult(spy->at(n).first().template value<R>()); };
    return made;
}

} // namespace

class TestJobShape : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<FileServer> m_server;
    QNetworkAccessManager m_network;

    QString folder(const QString &name = QStringLiteral("Game")) const { return QDir(m_root->path()).filePath(name); }

    QString publish(const QString &path, const QByteArray &body)
    {
        m_server->setBody(path, body);
        return m_server->baseUrl() + path;
    }

    QString manifestOf(const QString &path, const QString &file, const QByteArray &bytes)
    {
        publish(QStringLiteral("/files/") + file, bytes);
        const QJsonObject item{{"relative_path", file}, {"hash", crc32Text(getCRC32(bytes))}, {"size", bytes.size()}};
        return publish(path, QJsonDocument(QJsonObject{{"files", QJsonArray{item}}}).toJson(QJsonDocument::Compact));
    }

    FileManifestStruct entryOf(const QString &file, const QByteArray &bytes)
    {
        publish(QStringLiteral("/files/") + file, bytes);
        FileManifestStruct entry;
        entry.setRelativePath(file);
        entry.setHash(crc32Text(getCRC32(bytes)));
        entry.setSize(bytes.size());
        entry.setBaseUrl(m_server->baseUrl() + QStringLiteral("/files/"));
        return entry;
    }

    QString script(const QByteArray &body)
    {
        const QString path = QDir(m_root->path()).filePath(QStringLiteral("run.bat"));
        testsupport::writeScriptFile(path, body, false);
        return path;
    }

    // What `how` asks of a job of `kind`:
    // "ends"  - it ends by itself, right inside start() where it can;
    // "works" - it does its work to its end;
    // "nothing" - a sync of no manifest, done at once;
    // "hangs" - it waits on a stalled server or a sleeping program until killed;
    //           `running` is then set once it is there.
    Made make(const QString &kind, const QString &how, std::function<bool()> *running = nullptr)
    {
        const QByteArray bytes(64 * 1024, 'g');
        auto stalls = [this, running](const QString &path) {
            m_server->setMode(path, FileServer::Mode::Stall);
            auto spy = std::make_shared<QSignalSpy>(m_server.get(), &FileServer::stalled);
            if (running)
                *running = [spy] { return !spy->isEmpty() || spy->wait(10000); };
        };
        if (kind == QLatin1String("process")) {
            QString path;
            if (how == QLatin1String("ends"))
                path = QDir(m_root->path()).filePath(QStringLiteral("missing.bat"));
            else if (how == QLatin1String("works"))
                path = script("touch \"$(dirname \"$0\")/ran\"\necho done\n");
            else
                path = script("touch \"$(dirname \"$0\")/ran\"\necho ready\nexec sleep 30\n");
            auto *job = new ProcessJob(ProcessInput{path, QString(), QString()});
            if (running) {
                auto spy = std::make_shared<QSignalSpy>(job, &ProcessJob::output);
                *running = [spy] { return !spy->isEmpty() || spy->wait(10000); };
            }
            return watch<ProcessJob, ProcessResult>(job);
        }
        if (kind == QLatin1String("sync")) {
            SyncFilesInput input{QStringLiteral("Game"), {}, QStringLiteral("Z1"), currentFolderRule()};
            if (how == QLatin1String("ends")) {
                input.systemName = QStringLiteral("../escape");  // refused before anything is fetched
            } else if (how == QLatin1String("nothing")) {
                // Nothing to fetch: synchronised without a look at the folder.
            } else if (how == QLatin1String("works")) {
                input.manifestUrls = {manifestOf(QStringLiteral("/m/general.json"), QStringLiteral("a.bin"), bytes)};
            } else {
                input.manifestUrls = {manifestOf(QStringLiteral("/m/general.json"), QStringLiteral("a.bin"),
                                                 QByteArray(256 * 1024, 'm'))};
                stalls(QStringLiteral("/m/general.json"));
            }
            return watch<SyncFilesJob, SyncFilesResult>(new SyncFilesJob(input));
        }
        if (kind == QLatin1String("download")) {
            DownloadFilesInput input{QStringLiteral("Game"), {}, currentFolderRule()};
            if (how == QLatin1String("ends")) {
                input.systemName = QStringLiteral("../escape");
            } else {
                input.files = {entryOf(QStringLiteral("a.bin"), bytes)};
                if (how == QLatin1String("hangs"))
                    stalls(QStringLiteral("/files/a.bin"));
            }
            return watch<DownloadFilesJob, DownloadFilesResult>(new DownloadFilesJob(input));
        }
        AppcastItem item;
        item.version = QStringLiteral("2.0");
        if (how == QLatin1String("ends")) {
            item.url = QUrl(QStringLiteral("file:///etc/hostname"));
        } else {
            // No key: the fetch runs and the check refuses it.
            item.url = QUrl(publish(QStringLiteral("/launcher.exe"), bytes));
            if (how == QLatin1String("hangs"))
                stalls(QStringLiteral("/launcher.exe"));
        }
        return watch<UpdateDownload, UpdateDownloadResult>(
            new UpdateDownload(&m_network, item, QString(), folder(QStringLiteral("updates"))));
    }

    static void addKinds()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"process", "sync", "download", "update"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    // Nothing more arrives once the job has gone, and it goes by itself.
    static void endsOnceAndGoes(const Made &made)
    {
        QTRY_VERIFY_WITH_TIMEOUT(made.job.isNull(), 10000);
        QCoreApplication::processEvents();
        QCOMPARE(made.finished->size(), 1);
    }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(folder(QStringLiteral("updates"))));
        QVAppState::instance()->reset();
        QVAppState::instance()->setDownloadsPath(m_root->path());
        m_server = std::make_unique<FileServer>();
        QVERIFY(m_server->start());
    }

    void cleanup()
    {
        m_server.reset();
        m_root.reset();
    }

    // finished comes once, never inside start() (also when the job ends at
    // once), and the job deletes itself after it.
    void finishedComesOnceFromTheEventLoop_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("failed");
        for (const char *kind : {"process", "sync", "download", "update"}) {
            QTest::addRow("%s ends at once", kind) << QString::fromLatin1(kind) << "ends" << true;
            // The update's download has no key to check against.
            QTest::addRow("%s works", kind) << QString::fromLatin1(kind) << "works"
                                             << (QByteArray(kind) == "update");
        }
        QTest::newRow("sync with nothing listed") << "sync" << "nothing" << false;
    }
    void finishedComesOnceFromTheEventLoop()
    {
        QFETCH(QString, kind);
        QFETCH(QString, how);
        QFETCH(bool, failed);
        Made made = make(kind, how);
        made.job->start();
        QVERIFY(made.finished->isEmpty());
        made.job->start();  // a second start does nothing
        QVERIFY(made.finished->wait(15000));
        endsOnceAndGoes(made);
        const JobResult result = made.result(0);
        QVERIFY(!result.stopped);
        QVERIFY2(result.error.isEmpty() != failed, qPrintable(result.error));
    }

    // A kill before start() ends the job like any other kill: one stopped
    // finished, later, and a start afterwards runs nothing.
    void killBeforeStart_data() { addKinds(); }
    void killBeforeStart()
    {
        QFETCH(QString, kind);
        Made made = make(kind, QStringLiteral("works"));
        made.job->kill();
        QVERIFY(made.finished->isEmpty());
        made.job->start();
        made.job->kill();
        QVERIFY(made.finished->wait(5000));
        endsOnceAndGoes(made);
        const JobResult result = made.result(0);
        QVERIFY(result.stopped);
        QVERIFY(result.error.isEmpty());
        QVERIFY(m_server->requestedPaths().isEmpty());
        QVERIFY(!QFile::exists(QDir(m_root->path()).filePath(QStringLiteral("ran"))));
    }

    // A kill of a job at work: nothing inside kill(), then one stopped
    // finished once the work has stopped; a second kill changes nothing.
    void killAtWork_data() { addKinds(); }
    void killAtWork()
    {
        QFETCH(QString, kind);
        std::function<bool()> running;
        Made made = make(kind, QStringLiteral("hangs"), &running);
        made.job->start();
        QVERIFY(running());
        QVERIFY(made.finished->isEmpty());
        made.job->kill();
        made.job->kill();
        QVERIFY(made.finished->isEmpty());
        QVERIFY(made.finished->wait(10000));
        endsOnceAndGoes(made);
        const JobResult result = made.result(0);
        QVERIFY(result.stopped);
        QVERIFY(result.error.isEmpty());
    }

    // The run found every file intact and writes its marker on the worker; a
    // kill that lands then still stops the run, and no marker is left.
    void syncKilledDuringTheMarkerWrite()
    {
        const QByteArray bytes("intact");
        const QString url = manifestOf(QStringLiteral("/m/general.json"), QStringLiteral("a.bin"), bytes);
        QVERIFY(QDir().mkpath(folder()));
        QFile file(QDir(folder()).filePath(QStringLiteral("a.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        auto *job = new SyncFilesJob({QStringLiteral("Game"), {url}, QStringLiteral("Z1"), currentFolderRule()});
        Made made = watch<SyncFilesJob, SyncFilesResult>(job);
        bool killedWhileWriting = false;
        // The last progress comes just before the run hands the marker to its
        // worker; this call is queued before the worker's answer can be.
        connect(job, &SyncFilesJob::progressChanged, this, [&](double progress) {
            if (progress < 1.0)
                return;
            QMetaObject::invokeMethod(this, [&, job] {
                killedWhileWriting = job->state() == SyncFilesJob::State::Finished && made.finished->isEmpty();
                job->kill();
            }, Qt::QueuedConnection);
        });
        job->start();
        QVERIFY(made.finished->wait(10000));
        QVERIFY(killedWhileWriting);
        endsOnceAndGoes(made);
        const auto result = made.finished->first().first().value<SyncFilesResult>();
        QVERIFY(result.stopped);
        QVERIFY(!result.state.isSynchronized());
        QVERIFY(!QFile::exists(QDir(folder()).filePath(kSyncMarkerFileName)));
    }
};

QTEST_MAIN(TestJobShape)
#include "test_job_shape.moc"
