#pragma once
// Game-file transfers on a thread of their own: the network manager, the
// writes to the temporary files and their CRC-32 live there, so a busy UI loop
// never holds the data up. The files of a batch go back to back: the next one
// starts as soon as one ends, without waiting for the caller's thread, which
// hears the outcomes and progress in batches. A discard from the caller's
// thread waits only for the chunk in hand.
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QThread;
class FileTransferWorker;

class FileTransfer : public QObject
{
public:
    struct Request
    {
        QUrl url;
        QString tempPath;
        QString target;
        QString relativePath;
        qint64 expectedSize = 0;
        QString expectedHash;
        // The caller's own mark for the file, handed back with its progress and outcome.
        qsizetype index = 0;
    };
    // error is empty when the file was received whole, checked and renamed over its target.
    struct Outcome
    {
        QString error;
        qint64 received = 0;
        // Bytes of this file that no progress report counted.
        qint64 newBytes = 0;
    };
    using ProgressCallback = std::function<void(qsizetype index, qint64 received, qint64 total, qint64 newBytes)>;
    using DoneCallback = std::function<void(qsizetype index, const Outcome &)>;
    struct Mailbox;

    explicit FileTransfer(QObject *parent = nullptr);
    ~FileTransfer() override;

    // Opens a batch, ending any older one. progress (at most about 30 times a
    // second) and done run on this object's thread, in the order of the files.
    void start(ProgressCallback progress, DoneCallback done);
    // Queues files to the open batch. The first file that fails ends the
    // batch: nothing queued after it is fetched.
    void add(const QList<Request> &requests);
    // Ends the transfer in hand at once, removes its temporary file and drops
    // the queued files; outcomes that arrived before are handed to done first,
    // nothing after. Returns when that is done.
    void discard();

private:
    friend class FileTransferWorker;
    // Hands what the transfer thread left in the mailbox to the callbacks.
    void deliver();

    QThread *m_thread = nullptr;
    FileTransferWorker *m_worker = nullptr;
    std::shared_ptr<Mailbox> m_mailbox;
    quint64 m_current = 0;
    ProgressCallback m_progress;
    DoneCallback m_done;
};
