/*
 * Draws the start-up image scaled to cover the widget. preload() starts decoding on a worker into
 * one process-wide slot. The constructor takes that future only when its path matches the current
 * image path, and otherwise decodes at once. image() waits for a taken future on first use and
 * keeps the result.
 */
#include "launcher/quorvin/nav/splash_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QtConcurrent>

namespace {
QString &imagePathOverride()
{
    static QString path;
    return path;
}

QString imagePath()
{
    // An empty override selects the default path.
    return imagePathOverride().isEmpty() ? SplashPage::defaultImagePath() : imagePathOverride();
}

struct Preloaded
{
    QString path;
    QFuture<QImage> image;
};

Preloaded &preloaded()
{
    static Preloaded held;
    return held;
}

QImage readImage(const QString &path)
{
    return QImageReader(path).read();
}
} // namespace

SplashPage::SplashPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SplashPage"));
    const QString path = imagePath();
    Preloaded &early = preloaded();
    // std::exchange empties the shared slot, so only one page takes the preloaded future.
    if (early.image.isValid() && early.path == path)
        m_pending = std::exchange(early.image, {});
    else
        m_image = readImage(path);
    // Transparent behind the image.
    setAttribute(Qt::WA_TranslucentBackground);
}

QString SplashPage::defaultImagePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets/images/LanchScreen.jpg"));
}

void SplashPage::setImagePathForTesting(const QString &path)
{
    imagePathOverride() = path;
}

void SplashPage::preload()
{
    const QString path = imagePath();
    preloaded() = {path, QtConcurrent::run(readImage, path)};
}

const QImage &SplashPage::image() const
{
    // The first call blocks until the worker ends; clearing m_pending makes later calls return the
    // kept image.
    if (m_pending.isValid())
        m_image = std::exchange(m_pending, {}).result();
    return m_image;
}

void SplashPage::paintEvent(QPaintEvent *)
{
    const QImage &picture = image();
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Cover: scale to fill both sides, crop what overflows, centred.
    const QSizeF scaled = QSizeF(picture.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    // Example: a 1000×500 image in an 800×600 page scales to 1200×600 and is drawn from x = -200,
    // y = 0.
    const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.drawImage(target, picture, QRectF(picture.rect()));
}
