#include "launcher/custom_code/actions/relative_path_check.h"

#include "launcher/custom_code/actions/holvane_games_config.h"
#include "launcher/custom_code/actions/sync_marker.h"

#include <QStringList>

namespace {

void setError(QString *error, const QString &text)
{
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

} // namespace

std::optional<QString> checkRelativePath(const QString &raw, QString *error)
{
    QString path = raw;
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
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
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
    if (levels.last().endsWith(QLatin1String(kDownloadTempSuffix))) {
        setError(error, QStringLiteral("path \"%1\" ends in the download suffix").arg(raw));
        return std::nullopt;
    }
    return levels.join(QLatin1Char('/'));
}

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
    QByteArray text = base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded();
    if (!text.endsWith('/'))
        text += '/';
    const QStringList levels = checkedPath.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < levels.size(); ++i) {
        if (i)
            text += '/';
        text += QUrl::toPercentEncoding(levels[i]);
    }
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}
