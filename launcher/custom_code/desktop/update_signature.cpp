/*
 * Checks a detached Ed25519 signature over an update's bytes with libsodium. The key and the
 * signature are decoded from base64 with strict decoding and must have libsodium's exact sizes
 * before libsodium is started and asked to verify. Every failure returns false and writes a
 * reason, when the caller asked for one.
 */
#include "launcher/custom_code/desktop/update_signature.h"

#include <QByteArray>

#include <sodium.h>

bool verifyUpdateSignature(const QByteArray &data, const QString &signatureBase64, const QString &publicKeyBase64,
                           QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (publicKeyBase64.isEmpty())
        return fail(QStringLiteral("no public key is configured for updates"));
    // AbortOnBase64DecodingErrors makes any character outside base64 fail the decode, and the key
    // must then decode to exactly crypto_sign_PUBLICKEYBYTES.
    const auto key = QByteArray::fromBase64Encoding(publicKeyBase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != crypto_sign_PUBLICKEYBYTES)
        return fail(QStringLiteral("the update public key is not a base64 Ed25519 key"));
    const auto signature =
        QByteArray::fromBase64Encoding(signatureBase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The signature must decode to exactly crypto_sign_BYTES; a missing or empty signature fails
    // here.
    if (!signature || signature.decoded.size() != crypto_sign_BYTES)
        return fail(QStringLiteral("the update has no valid signature"));
    // sodium_init can be called more than once, and only a negative return means failure. It runs
    // after the cheap format checks.
    if (sodium_init() < 0)
        return fail(QStringLiteral("the signature library could not start"));
    // crypto_sign_verify_detached returns 0 only when the signature matches the data under the
    // key.
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.decoded.constData()),
                                    reinterpret_cast<const unsigned char *>(data.constData()),
                                    static_cast<unsigned long long>(data.size()),
                                    reinterpret_cast<const unsigned char *>(key.decoded.constData()))
        != 0)
        return fail(QStringLiteral("the update's signature does not match"));
    return true;
}
