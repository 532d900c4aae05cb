#include "qv_commons/bounded_picture.h"

#include "qv_commons/background_work.h"

#include <QBuffer>
#include <QDebug>
#include <QImageIOHandler>
#include <QImageReader>
#include <atomic>

namespace bounded_picture {

namespace {

std::atomic<qint64> g_held {0};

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

} // namespace

QString tooLargeText()
{
    return QStringLiteral("the picture is larger than ") + megabytes(kMaxBytes);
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
    if (!natural.isValid() || natural.isEmpty()) {
        const QString why = reader.errorString();
        return {{}, {}, QStringLiteral("the picture cannot be read: ") + why};
    }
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
    if (target != natural)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return {{}, natural, QStringLiteral("the picture cannot be read: ") + reader.errorString()};
    // Painted often: in the format the painter draws without converting.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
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
        if (held + bytes > kHeldBudgetBytes)
            return false;
    } while (!g_held.compare_exchange_weak(held, held + bytes));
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

} // namespace bounded_picture
