/*
 * Reads the ProductVersion string from the running executable's version resource, using the first
 * language and code page in its translation table; any step that fails gives an empty string.
 */
#include "launcher/custom_code/platform/app_version_platform.h"

#include <windows.h>
#include <vector>

// GetFileVersionInfoW and VerQueryValueW live in version.lib.
#pragma comment(lib, "version.lib")

QString readProductVersion()
{
    wchar_t path[MAX_PATH];
    if (GetModuleFileNameW(nullptr, path, MAX_PATH) == 0)
        return {};
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0)
        return {};
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(path, 0, size, data.data()))
        return {};
    // The translation table is a run of word pairs (language, code page), and length counts its
    // bytes.
    struct Translation { WORD language; WORD codePage; } *translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translations),
                        &length) || length < sizeof(Translation))
        return {};
    // Each word is written as four hex digits, so language 0x0409 with code page 0x04b0 gives
    // "\StringFileInfo\040904b0\ProductVersion".
    const QString key = QStringLiteral("\\StringFileInfo\\%1%2\\ProductVersion")
                            .arg(translations[0].language, 4, 16, QLatin1Char('0'))
                            .arg(translations[0].codePage, 4, 16, QLatin1Char('0'));
    wchar_t *value = nullptr;
    if (!VerQueryValueW(data.data(), reinterpret_cast<LPCWSTR>(key.utf16()), reinterpret_cast<void **>(&value),
                        &length) || length == 0)
        return {};
    // The value points into the data buffer, so it is copied into the QString before the buffer
    // goes.
    return QString::fromWCharArray(value).trimmed();
}
