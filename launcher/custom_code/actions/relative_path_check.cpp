/*
 * Checks manifest paths and names before they touch the version folder, and builds the URLs files
 * are fetched from. checkRelativePath is the full QString check: it turns backslashes into
 * slashes, resolves "." and "..", and refuses levels Windows treats specially. isPlainRelativePath
 * is a byte check that accepts only paths the full check would take unchanged, leaving anything
 * doubtful to it. isPlainPathSegment applies the level rules to a single name. extractBaseUrl and
 * fileDownloadUrl turn a manifest URL and a checked path into a download address.
 */
#include "launcher/custom_code/actions/relative_path_check.h"

#include "launcher/custom_code/actions/holvane_games_config.h"
#include "launcher/custom_code/actions/sync_marker.h"

#include <QStringList>

namespace {

void setError(QString *error, const QString &text)
{
    // error may be null, so callers can ask for the verdict alone.
    if (error)
        *error = text;
}

bool isReservedDeviceName(const QString &segment)
{
    // Windows resolves these names in any folder and with any extension.
    QString base = segment.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList fixed = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                      QStringLiteral("NUL"), QStringLiteral("CONIN$"),
                                      QStringLiteral("CONOUT$")};
    if (fixed.contains(base))
        return true;
    // COM and LPT take one digit, superscript one, two and three included: "COM1" and "lpt²" are
    // refused, "COM10" is not.
    if (base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))) {
        const QChar d = base.at(3);
        return d.isDigit() || d == QChar(0x00B9) || d == QChar(0x00B2) || d == QChar(0x00B3);
    }
    return false;
}

// Checks one level that is neither "." nor "..".
bool checkLevel(const QString &segment, QString *error)
{
    if (segment.contains(QLatin1Char(':'))) {
        setError(error, QStringLiteral("contains \":\""));
        return false;
    }
    if (segment.contains(QChar(0))) {
        setError(error, QStringLiteral("contains a NUL character"));
        return false;
    }
    if (isReservedDeviceName(segment)) {
        setError(error, QStringLiteral("names a reserved device \"%1\"").arg(segment));
        return false;
    }
    // Windows drops trailing dots and blanks, so "..." or ".. " would climb.
    if (segment.endsWith(QLatin1Char('.')) || segment.endsWith(QLatin1Char(' '))) {
        setError(error, QStringLiteral("has a level ending in \".\" or a blank"));
        return false;
    }
    return true;
}

bool isAsciiSpace(char c)
{
    // Space plus the control characters from tab to carriage return (9 to 13).
    return c == ' ' || (c >= '\t' && c <= '\r');
}

char upperAscii(char c)
{
    // Only a to z change, so the bytes of multibyte UTF-8 are left alone.
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    }
    return true;
}

// One level of a plain path: no ".", "..", ":", NUL, trailing dot or blank,
// and a base (before the first dot) that is ASCII and no device name.
bool isPlainLevel(std::string_view level)
{
    // The set is given with length 2 so that the NUL byte is part of it; a plain literal would end
    // at that byte.
    if (level.empty() || level == "." || level == ".."
        || level.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos
        || level.back() == '.' || level.back() == ' ')
        return false;
    // The base runs to the first dot, or is the whole level when there is none: "aux.dat" gives
    // "aux".
    std::string_view base = level.substr(0, level.find('.'));
    for (const char c : base) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;  // Unicode blanks and case rules are QString's to judge
    }
    // Trimmed like the full check's base, so " con " is refused by both readers.
    while (!base.empty() && isAsciiSpace(base.front()))
        base.remove_prefix(1);
    while (!base.empty() && isAsciiSpace(base.back()))
        base.remove_suffix(1);
    for (const char *name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (equalsIgnoringAsciiCase(base, name))
            return false;
    }
    const bool portName = base.size() == 4
                          && (equalsIgnoringAsciiCase(base.substr(0, 3), "COM")
                              || equalsIgnoringAsciiCase(base.substr(0, 3), "LPT"));
    // Only ASCII digits here; a superscript is non-ASCII and was already declined above, leaving
    // it to the full check.
    if (portName && base[3] >= '0' && base[3] <= '9')
        return false;
    return true;
}

} // namespace

bool isPlainRelativePath(std::string_view utf8)
{
    // An empty path, a leading slash or a backslash are left to the full check, which refuses or
    // rewrites them.
    if (utf8.empty() || utf8.front() == '/' || utf8.find('\\') != std::string_view::npos)
        return false;
    constexpr std::string_view suffix = kDownloadTempSuffix;
    // A path ending in the download suffix is declined, as the full check refuses it too.
    if (utf8.size() >= suffix.size() && utf8.substr(utf8.size() - suffix.size()) == suffix)
        return false;
    size_t start = 0;
    bool single = true;
    for (;;) {
        const size_t slash = utf8.find('/', start);
        // Every level between slashes is checked, so "a//b" gives an empty level and is declined
        // even though the full check would only drop it.
        if (!isPlainLevel(utf8.substr(start, slash == std::string_view::npos ? slash : slash - start)))
            return false;
        if (slash == std::string_view::npos)
            break;
        single = false;
        start = slash + 1;
    }
    // A one-level path that is all ASCII is compared with the launcher's own file names; any
    // non-ASCII byte declines it, as QString's case folding might map it onto one.
    if (single) {
        // The launcher's own file names at the top, compared as QString does: any
        // non-ASCII letter could fold onto them.
        for (const char c : utf8) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        }
        if (equalsIgnoringAsciiCase(utf8, kSyncMarkerFileName)
            || equalsIgnoringAsciiCase(utf8, kHolvaneGamesConfigFileName))
            return false;
    }
    return true;
}

std::optional<QString> checkRelativePath(const QString &raw, QString *error)
{
    QString path = raw;
    // Backslashes count as separators: "data\x.pak" becomes "data/x.pak".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty()) {
        setError(error, QStringLiteral("empty path"));
        return std::nullopt;
    }
    if (path.startsWith(QLatin1Char('/'))) {
        setError(error, QStringLiteral("absolute path \"%1\"").arg(raw));
        return std::nullopt;
    }
    QStringList levels;
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        // Empty and "." levels vanish: "a//./b" becomes "a/b".
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        // ".." drops the last kept level: "a/../b" gives "b", while "a/../../b" is refused at the
        // second "..", which has nothing left to drop.
        if (segment == QLatin1String("..")) {
            if (levels.isEmpty()) {
                setError(error, QStringLiteral("path \"%1\" climbs out of the version folder").arg(raw));
                return std::nullopt;
            }
            levels.removeLast();
            continue;
        }
        QString why;
        if (!checkLevel(segment, &why)) {
            setError(error, QStringLiteral("path \"%1\" %2").arg(raw, why));
            return std::nullopt;
        }
        levels.append(segment);
    }
    // Paths such as "a/.." or "./" leave no level at all.
    if (levels.isEmpty()) {
        setError(error, QStringLiteral("path \"%1\" names no file").arg(raw));
        return std::nullopt;
    }
    // A download over the marker or the config file would forge what the launcher keeps itself.
    if (levels.size() == 1
        && (levels[0].compare(QLatin1String(kSyncMarkerFileName), Qt::CaseInsensitive) == 0
            || levels[0].compare(QLatin1String(kHolvaneGamesConfigFileName), Qt::CaseInsensitive) == 0)) {
        setError(error, QStringLiteral("path \"%1\" names a file the launcher keeps itself").arg(raw));
        return std::nullopt;
    }
    // Only the last level is checked for the suffix, so a folder ending in it passes.
    if (levels.last().endsWith(QLatin1String(kDownloadTempSuffix))) {
        setError(error, QStringLiteral("path \"%1\" ends in the download suffix").arg(raw));
        return std::nullopt;
    }
    // The result is always slash-joined with no empty, "." or ".." level.
    return levels.join(QLatin1Char('/'));
}

// A single name: unlike checkRelativePath, it refuses separators, "." and ".." outright instead of
// splitting or resolving them.
bool isPlainPathSegment(const QString &name, QString *error)
{
    if (name.isEmpty()) {
        setError(error, QStringLiteral("empty name"));
        return false;
    }
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        setError(error, QStringLiteral("\"%1\" contains a path separator").arg(name));
        return false;
    }
    if (name == QLatin1String(".") || name == QLatin1String("..")) {
        setError(error, QStringLiteral("\"%1\" is not a folder name").arg(name));
        return false;
    }
    QString why;
    if (!checkLevel(name, &why)) {
        setError(error, QStringLiteral("\"%1\" %2").arg(name, why));
        return false;
    }
    return true;
}

QString extractBaseUrl(const QString &url)
{
    QUrl parsed(url);
    QString path = parsed.path();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    path = slash >= 0 ? path.left(slash + 1) : QString();
    parsed.setPath(path);
    QString text = parsed.toString();
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

QUrl fileDownloadUrl(const QString &baseUrl, const QString &checkedPath)
{
    const QUrl base(baseUrl);
    // The base's query and fragment are dropped, so the file path follows the folder itself.
    QByteArray text = base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded();
    if (!text.endsWith('/'))
        text += '/';
    const QStringList levels = checkedPath.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < levels.size(); ++i) {
        if (i)
            text += '/';
        // Each level is percent-encoded on its own, so slashes between levels stay separators and
        // "my file#1" becomes "my%20file%231".
        text += QUrl::toPercentEncoding(levels[i]);
    }
    // In strict mode a malformed encoded text gives an invalid QUrl rather than a repaired one.
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}
