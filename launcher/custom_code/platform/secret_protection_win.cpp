/*
 * Seals a secret with DPAPI under the current user's credentials and stores the prefix followed by
 * Base64 of the blob the system returns. No key file is involved, so keyFile is empty. Both
 * directions forbid any prompt, so a call fails instead of showing UI.
 */
#include "launcher/custom_code/platform/secret_protection.h"

#include <windows.h>
#include <dpapi.h>

namespace {
const QLatin1String kPrefix("dpapi1:");
}

namespace secret_protection {

QString keyFile()
{
    return {};
}

bool isProtected(const QString &stored)
{
    return stored.startsWith(kPrefix);
}

std::optional<QString> protect(const QString &secret)
{
    QByteArray plain = secret.toUtf8();
    DATA_BLOB in{DWORD(plain.size()), reinterpret_cast<BYTE *>(plain.data())};
    DATA_BLOB out{};
    // "launcher" is the description stored inside the blob; unprotect passes no pointer for it and
    // never reads it back.
    if (!CryptProtectData(&in, L"launcher", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out))
        return std::nullopt;
    const QByteArray blob(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return kPrefix + QString::fromLatin1(blob.toBase64());
}

std::optional<QString> unprotect(const QString &stored)
{
    if (!isProtected(stored))
        return stored;
    QByteArray blob = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    DATA_BLOB in{DWORD(blob.size()), reinterpret_cast<BYTE *>(blob.data())};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
        return std::nullopt;
    const QString plain =
        QString::fromUtf8(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    // The plain-text buffer the system returned is zeroed before LocalFree hands it back.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return plain;
}

} // namespace secret_protection
