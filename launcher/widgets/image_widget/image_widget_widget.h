#pragma once
// The network picture of a game, filling its box, with a disk cache.
#include "launcher/widgets/image_widget/image_widget_model.h"

#include <QWidget>
#include <memory>

class QVNetworkImageView;

class ImageWidgetWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ImageWidgetWidget(const QString &imageUrl, QWidget *parent = nullptr);
    ~ImageWidgetWidget() override;

    void setImageUrl(const QString &imageUrl);
    QVNetworkImageView *imageView() const { return m_view; }

private:
    std::shared_ptr<ImageWidgetModel> m_model;
    QVNetworkImageView *m_view;
};
