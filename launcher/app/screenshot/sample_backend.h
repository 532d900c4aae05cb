#pragma once
// The backend of a screenshot: an HTTP server on 127.0.0.1 that answers every
// call the pages make with the sample's data, so a shot shows the screen an
// operator sees and not an error bar for a backend that is not there.
#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QString>

// Path -> JSON body: the zone records, releases, games and game server of the
// app state as start-up and the sample state left it, and sample news and
// knowledge pages. Read once, so a later change of the state changes no answer.
QHash<QString, QByteArray> sampleBackendAnswers();

class SampleBackend : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit SampleBackend(QHash<QString, QByteArray> answers, QObject *parent = nullptr);

    // Listens on 127.0.0.1 and a free port; false when that fails.
    bool start();
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    QHash<QString, QByteArray> m_answers;
    quint16 m_port = 0;
};
