#pragma once
// The check of a launcher update's signature, shared by the updater and the
// update's download.
#include <QByteArray>
#include <QString>

// True when `signatureBase64` is a valid Ed25519 signature of `data` by the
// key `publicKeyBase64`; false with the reason otherwise (also for an empty key).
bool verifyUpdateSignature(const QByteArray &data, const QString &signatureBase64, const QString &publicKeyBase64,
                           QString *error = nullptr);
