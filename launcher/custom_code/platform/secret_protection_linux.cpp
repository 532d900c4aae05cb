/*
 * Seals a secret with libsodium's secretbox under a key that is read from, or first written to, a
 * per-user file in the app config folder. protect and unprotect each load the key anew through
 * loadOrCreateKey, which first makes sure the file belongs to this user. The stored text is the
 * prefix followed by Base64 of the nonce and then the MAC and cipher text, as
 * crypto_secretbox_easy lays them out.
 */
#include "launcher/custom_code/platform/secret_protection.h"
#include "qv_commons/file_ownership.h"
#include "qv_commons/whole_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

namespace {

const QLatin1String kPrefix("sbox1:");

QString keyFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("secret.key"));
}

// The key lives in its own file readable only by the user; it is made on first
// use and never built into the program.
std::optional<QByteArray> loadOrCreateKey()
{
    // sodium_init returns 1 when it has already run and a negative value only on failure, so
    // calling it on every use is harmless.
    if (sodium_init() < 0)
        return std::nullopt;
    const QString path = keyFilePath();
    // A key another user put here is one she knows: ours is made anew.
    const FileClaim claim = claimOwnFile(path);
    if (!claim.notice.isEmpty())
        qWarning().noquote() << "Secret key:" << claim.notice;
    // Without a claim there is no key: protect then gives no value, and so does unprotect for any
    // protected text.
    if (!claim.ours)
        return std::nullopt;
    QFile existing(path);
    // An existing file of the wrong length is refused rather than replaced, so stored secrets are
    // never re-keyed behind the user's back. The code below runs only when the file cannot be
    // opened for reading.
    if (existing.open(QIODevice::ReadOnly)) {
        const QByteArray key = existing.readAll();
        if (key.size() == crypto_secretbox_KEYBYTES)
            return key;
        qWarning().noquote() << "Secret key file has the wrong size:" << path;
        return std::nullopt;
    }
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
    QString error;
    if (!writeWholeFile(path, key, &error, FileAccess::OwnerOnly)) {
        qWarning().noquote() << "Cannot create the secret key file:" << path << error;
        return std::nullopt;
    }
    return key;
}

} // namespace

namespace secret_protection {

QString keyFile()
{
    return keyFilePath();
}

bool isProtected(const QString &stored)
{
    return stored.startsWith(kPrefix);
}

std::optional<QString> protect(const QString &secret)
{
    const auto key = loadOrCreateKey();
    if (!key)
        return std::nullopt;
    const QByteArray plain = secret.toUtf8();
    // For a 4-byte PIN this is 24 nonce bytes, 16 MAC bytes and 4 cipher bytes, 44 in all, which
    // Base64 turns into 60 characters.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(),
                   Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    // A fresh random nonce on each call makes the same secret give a different stored text every
    // time.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          plain.size(), nonce,
                          reinterpret_cast<const unsigned char *>(key->constData()));
    return kPrefix + QString::fromLatin1(out.toBase64());
}

std::optional<QString> unprotect(const QString &stored)
{
    if (!isProtected(stored))
        return stored;
    const QByteArray box = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    // A box shorter than nonce plus MAC cannot be valid; this check also keeps the size of `plain`
    // from going negative.
    if (box.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const auto key = loadOrCreateKey();
    if (!key)
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    // cipherSize counts the MAC together with the cipher text, as crypto_secretbox_open_easy
    // expects, and the plain text is MAC bytes shorter.
    const qsizetype cipherSize = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    // A non-zero result means the MAC did not verify: a different key or altered text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, cipherSize, nonce,
                                   reinterpret_cast<const unsigned char *>(key->constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

} // namespace secret_protection
