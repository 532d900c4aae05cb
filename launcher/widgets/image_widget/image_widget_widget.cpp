/*
 * Shows a network image that fills the widget. The constructor puts a QVNetworkImageView in a
 * margin-free layout under an expanding size policy, and setImageUrl forwards each new address to
 * that view.
 */
#include "launcher/widgets/image_widget/image_widget_widget.h"

#include "launcher/quorvin/network_image_view.h"

#include <QVBoxLayout>

ImageWidgetWidget::ImageWidgetWidget(const QString &imageUrl, QWidget *parent) : QWidget(parent)
{
    m_model = createModel<ImageWidgetModel>(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_view = new QVNetworkImageView(imageUrl, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

ImageWidgetWidget::~ImageWidgetWidget()
{
    m_model->maybeDispose();
}

void ImageWidgetWidget::setImageUrl(const QString &imageUrl)
{
    m_view->setImageUrl(imageUrl);
}
