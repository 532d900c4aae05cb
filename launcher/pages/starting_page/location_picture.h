#pragma once
// A zone's picture on the starting page: the network picture when the zone
// has one, over our own default picture (shown alone when there is no
// address, while it loads and when it cannot be loaded). Corners rounded.
#include <QWidget>

class QVNetworkImageView;

class LocationPicture : public QWidget
{
    Q_OBJECT
public:
    // `url` "" = the venue's default picture, else ours.
    explicit LocationPicture(const QString &url, double radius, bool topCornersOnly, QWidget *parent = nullptr);

    // The address shown: the zone's, else the venue's default (may be "").
    QString shownUrl() const { return m_url; }
    QVNetworkImageView *networkView() const { return m_view; }

    // Our own picture, drawn when no address gives one.
    static QString builtInPicture();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QPainterPath outline() const;

    QString m_url;
    double m_radius;
    bool m_topOnly;
    QVNetworkImageView *m_view = nullptr;
};
