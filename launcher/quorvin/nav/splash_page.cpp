#include "launcher/quorvin/nav/splash_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

namespace {
QString &imagePathOverride()
{
    static QString path;
    return path;
}
} // namespace

SplashPage::SplashPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SplashPage"));
    const QString path = imagePathOverride().isEmpty() ? defaultImagePath() : imagePathOverride();
    m_image.load(path);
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

void SplashPage::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Cover: scale to fill both sides, crop what overflows, centred.
    const QSizeF scaled = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.drawPixmap(target, m_image, QRectF(m_image.rect()));
}
