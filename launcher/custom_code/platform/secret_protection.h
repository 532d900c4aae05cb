#pragma once
// Protects a credential (the zone PIN) for storage with the user's own
// protection: DPAPI on Windows, libsodium's secretbox under a random per-user
// key file elsewhere. The stored text carries a prefix naming its form.
#include <QString>
#include <optional>

namespace secret_protection {

// The stored form of `secret`, or no value when protection failed (the caller
// then stores nothing rather than the secret in clear).
std::optional<QString> protect(const QString &secret);

// The secret behind a stored text. A text without a known prefix is a secret
// stored in clear by an older launcher and is given back unchanged; a
// protected text that cannot be opened gives no value.
std::optional<QString> unprotect(const QString &stored);

// Whether `stored` is in a protected form.
bool isProtected(const QString &stored);

// The file the key is kept in; empty where the system keeps it (Windows).
QString keyFile();

} // namespace secret_protection
