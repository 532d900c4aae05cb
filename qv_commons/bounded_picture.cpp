#include "qv_commons/bounded_picture.h"

#include "qv_commons/background_work.h"

#include <QBuffer>
#include <QDebug>
#include <QImageIOHandler>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <atomic>

namespace bounded_picture {

namespace {

std::atomic<qint64> g_held {0};
std::atomic<qint64> g_peak {0};
std::atomic<qint64> g_budget {kHeldBudgetBytes};

std::function<void(const QString &)> &refusalLog()
{
    static std::function<void(const QString &)> log;
    return log;
}

QThreadPool *picturePool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool(QCoreApplication::instance());
        // Two whole decodes at most in memory at once.
        p->setMaxThreadCount(2);
        return p;
    }();
    return pool;
}

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MiB");
}

// "png", "jpeg", "gif" or "webp" by the first bytes; empty for anything else.
QByteArray rasterFormat(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (bytes.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "gif";
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return "webp";
    return {};
}

quint32 pngCrc(QByteArrayView bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> t {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : bytes)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

quint32 bigEndian32(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// Why a PNG the reader gave up on is broken, in words; empty when its chunks
// look whole (libpng's own reason never reaches QImageReader's error text).
QString pngDamage(const QByteArray &bytes)
{
    qsizetype at = 8;
    bool first = true;
    while (at + 12 <= bytes.size()) {
        const quint32 length = bigEndian32(bytes, at);
        const QByteArray type = bytes.mid(at + 4, 4);
        const bool named = std::all_of(type.begin(), type.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        });
        if (first && (type != "IHDR" || length != 13))
            return QStringLiteral("its PNG header is broken");
        if (!named)
            return QStringLiteral("its PNG data is broken after %1 bytes").arg(at);
        if (length > quint32(bytes.size() - at - 12))
            return QStringLiteral("the PNG file ends inside its %1 part").arg(QString::fromLatin1(type));
        if (pngCrc(QByteArrayView(bytes).sliced(at + 4, 4 + length)) != bigEndian32(bytes, at + 8 + length))
            return QStringLiteral("its PNG %1 part is damaged (the checksum does not match)")
                .arg(QString::fromLatin1(type));
        if (type == "IEND")
            return {};
        at += 12 + length;
        first = false;
    }
    return first ? QStringLiteral("its PNG header is broken") : QStringLiteral("the PNG file ends before its last part");
}

// The reader's reason, or a plain one where it has none to give.
QString unreadable(const QByteArray &format, const QByteArray &bytes, const QImageReader &reader)
{
    QString why = format == "png" ? pngDamage(bytes) : QString();
    if (why.isEmpty() && reader.error() != QImageReader::UnknownError)
        why = reader.errorString();
    if (why.isEmpty())
        why = QStringLiteral("its data is damaged or incomplete");
    return QStringLiteral("the picture cannot be read: ") + why;
}

// One-bit pictures lose their palette when the reader scales them (a shrunk
// two-colour PNG comes out as a black-and-white hatch): they are read whole
// and scaled here instead.
bool readerScalesBadly(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

} // namespace

QString tooLargeText(qint64 limit)
{
    return QStringLiteral("the picture is larger than ") + megabytes(limit);
}

void setRefusalLog(std::function<void(const QString &)> log)
{
    refusalLog() = std::move(log);
}

void logRefusal(const QString &line)
{
    if (refusalLog())
        refusalLog()(line);
    else
        qWarning().noquote() << line;
}

Decoded decode(const QByteArray &bytes, QSize box, Fit fit)
{
    if (bytes.size() > kMaxBytes)
        return {{}, {}, tooLargeText()};
    // Decided by the bytes, never by a name or a type the sender gives: an SVG
    // (or any other format a plugin offers) could load files of this machine.
    const QByteArray format = rasterFormat(bytes);
    if (format.isEmpty())
        return {{}, {}, QStringLiteral("the picture is not a PNG, JPEG, WebP or GIF file")};
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Only the handler of the format the bytes showed, no other plugin.
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty())
        return {{}, {}, unreadable(format, bytes, reader)};
    // Only JPEG really decodes at a fraction; the others say they scale but
    // decode the whole picture first.
    const bool scalesWhileReading = format == "jpeg";
    const qint64 limit = scalesWhileReading ? kMaxScaledPixels : kMaxWholePixels;
    const qint64 pixels = qint64(natural.width()) * natural.height();
    if (pixels > limit)
        return {{}, natural,
                QStringLiteral("the picture is %1 x %2 pixels, more than %3 million")
                    .arg(natural.width())
                    .arg(natural.height())
                    .arg(limit / 1'000'000)};
    if (box.isEmpty())
        box = QSize(1024, 1024);
    // The scaled size applies before the turn the file asks for.
    if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        box.transpose();
    QSize target = natural.scaled(box, fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    if (target.width() >= natural.width() || target.height() >= natural.height())
        target = natural;
    target = target.expandedTo(QSize(1, 1));
    const bool scaleAfter = readerScalesBadly(reader.imageFormat());
    if (target != natural && !scaleAfter)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return {{}, natural, unreadable(format, bytes, reader)};
    // Painted often: in the format the painter draws without converting.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (scaleAfter && target != natural) {
        // The read picture is already turned as the file asks.
        if (image.size() != natural)
            target.transpose();
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return {image, natural, {}};
}

Decoded decodeBase64(const QString &base64, QSize box, Fit fit)
{
    // Four letters carry three bytes: refused before a byte is decoded.
    if (base64.size() / 4 * 3 > kMaxBytes + 3)
        return {{}, {}, tooLargeText()};
    return decode(QByteArray::fromBase64(base64.toLatin1()), box, fit);
}

void decodeInBackground(QObject *context, std::function<Decoded()> decode, std::function<void(Decoded)> done)
{
    runInBackground<Decoded>(picturePool(), context, std::move(decode), std::move(done));
}

bool reserveHeld(qint64 bytes)
{
    qint64 held = g_held.load();
    do {
        if (held + bytes > g_budget.load())
            return false;
    } while (!g_held.compare_exchange_weak(held, held + bytes));
    qint64 peak = g_peak.load();
    while (held + bytes > peak && !g_peak.compare_exchange_weak(peak, held + bytes)) {
    }
    return true;
}

void releaseHeld(qint64 bytes)
{
    g_held -= bytes;
}

qint64 heldBytes()
{
    return g_held.load();
}

qint64 heldBudget()
{
    return g_budget.load();
}

void setHeldBudgetForTesting(std::optional<qint64> bytes)
{
    g_budget = bytes.value_or(kHeldBudgetBytes);
}

qint64 peakHeldBytes()
{
    return g_peak.load();
}

void resetPeakHeld()
{
    g_peak = g_held.load();
}

} // namespace bounded_picture
