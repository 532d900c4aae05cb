#pragma once
// Fetches and reads manifests on a thread of its own, which owns the network
// manager every sync run shares: a manifest of many megabytes is received,
// checksummed and parsed there, and only the file list comes back, so the UI
// never waits for it. The checked list of the last bodies read is kept per
// URL, so a body byte for byte the same (the usual marker hit) is not parsed
// again.
#include "launcher/custom_code/actions/manifest_file_list.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QThread;
class ManifestReader;

class ManifestFetcher : public QObject
{
public:
    struct Result
    {
        // None when the manifest could not be fetched or read (error says which).
        std::shared_ptr<const ManifestFileList> list;
        quint32 crc = 0;  // of the body as it arrived
        QString error;
    };

    // The one fetcher, made on first use on the UI thread; it ends with the application.
    static ManifestFetcher &instance();
    ~ManifestFetcher() override;

    // Fetches url; done runs on the UI thread (where the fetcher was made and
    // context must live), and never when context has gone or the fetch was
    // cancelled. Returns the fetch's number.
    quint64 fetch(const QString &url, QObject *context, std::function<void(const Result &)> done);
    // Ends the fetch at once; its result is dropped.
    void cancel(quint64 id);

private:
    ManifestFetcher();

    QThread *m_thread = nullptr;
    ManifestReader *m_reader = nullptr;
    quint64 m_last = 0;
};
