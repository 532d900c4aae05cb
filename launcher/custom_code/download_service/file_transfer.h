#pragma once
// One game file's transfer on a thread of its own: the network manager, the
// writes to the temporary file and its CRC-32 live there, so a busy UI loop
// never holds the data up. The outcome and progress are handed back to the
// caller's thread; a discard from the caller's thread waits only for the
// chunk in hand.
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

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
    };
    // error is empty when the file was received whole, checked and renamed over its target.
    struct Outcome
    {
        QString error;
        qint64 received = 0;
    };
    using ProgressCallback = std::function<void(qint64 received, qint64 total, qint64 newBytes)>;
    using DoneCallback = std::function<void(const Outcome &)>;

    explicit FileTransfer(QObject *parent = nullptr);
    ~FileTransfer() override;

    // Starts the transfer; progress (at most about 30 times a second) and done
    // run on this object's thread. One transfer at a time.
    void start(const Request &request, ProgressCallback progress, DoneCallback done);
    // Ends the transfer in hand at once, removes its temporary file and drops
    // its callbacks; returns when that is done.
    void discard();

private:
    QThread *m_thread = nullptr;
    FileTransferWorker *m_worker = nullptr;
    quint64 m_current = 0;
};
