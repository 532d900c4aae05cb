#pragma once
// The knowledge-base library's configuration, filled once at start-up by the
// host: where the backend is, which keys to send, and the venue's addresses
// the library opens or builds links from. The library carries none of them.
#include <QString>

class QVLibraryValues
{
public:
    static QVLibraryValues &instance();

    QString backendUrl;
    QString anonKey;
    QString apiKey;

    // Start of every share link ("https://partners.example"), no trailing "/".
    QString partnerWebAddress;
    // Links that start with this are knowledge pages of the document service.
    QString documentServicePrefix;
    // Support contacts of the error dialog.
    QString whatsAppChat;
    QString telegramBotRu;
    QString telegramBotInternational;

private:
    QVLibraryValues() = default;
};
