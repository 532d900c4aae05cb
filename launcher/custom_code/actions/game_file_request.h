#pragma once
// Requests for manifests and game files. They stay on the origin they were
// sent to (a redirect elsewhere is refused, as for the backend) and give up
// after a spell of silence.
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

class QNetworkReply;

QNetworkRequest gameFileRequest(const QUrl &url);
// Why a finished transfer failed, or "" when it did not. Qt reports a time-out
// as a cancel with the status already 200; this says time-out.
QString gameFileTransferError(const QNetworkReply *reply);
// Ends a transfer nobody wants any more: nothing more reaches receiver, the
// reply is aborted and deleted later, and the pointer is cleared.
void dropReply(QNetworkReply *&reply, QObject *receiver);
// Tests shorten the silence limit (10 s); 0 restores it.
void setGameFileTimeoutForTesting(int ms);
