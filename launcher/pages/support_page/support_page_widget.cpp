/*
 * Builds the support page: its model from createModel, a page frame with the side rail from
 * setUpPageFrame, and the contact panel wrapped with its own model inside the frame's content. The
 * panel is added with stretch 1 so it fills the frame's layout, and the destructor disposes the
 * model.
 */
#include "launcher/pages/support_page/support_page_widget.h"

#include "launcher/pages/support_page/support_page_model.h"
#include "launcher/widgets/contact_widget/contact_widget_model.h"
#include "launcher/widgets/contact_widget/contact_widget_widget.h"
#include "launcher/widgets/page_frame/page_frame.h"

#include <QPointer>
#include <QVBoxLayout>

SupportPageWidget::SupportPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SupportPage"));
    m_model = createModel<SupportPageModel>(this);
    PageFrameOptions options;
    options.contentCornerRadius = 16;
    options.buttonsBackground = std::nullopt;
    // Holding the page through a QPointer makes a redraw that comes after the page is destroyed do
    // nothing.
    QPointer<SupportPageWidget> self(this);
    const auto redraw = [self] {
        if (self)
            self->update();
    };
    PageFrameWithRail frame = setUpPageFrame(this, m_model->sideNavModel, 5, redraw, options);
    QWidget *panel = wrapWithModel<ContactWidgetModel>(
        m_model->contactWidgetModel,
        [this](QWidget *host) {
            m_contact = new ContactWidgetWidget(host);
            return m_contact;
        },
        redraw, frame.content);
    frame.layout->addWidget(panel, 1);
}

SupportPageWidget::~SupportPageWidget()
{
    m_model->dispose();
}
