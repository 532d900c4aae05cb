#include "launcher/widgets/start_business_text/start_business_text_widget.h"

#include "qv_theme/quorvin_theme.h"

#include <QLabel>
#include <QVBoxLayout>

QString StartBusinessTextWidget::defaultText()
{
    return QStringLiteral("🚀 Launch your VR business today..");
}

StartBusinessTextWidget::StartBusinessTextWidget(std::optional<QString> text, QWidget *parent)
    : QWidget(parent), m_label(new QLabel(this))
{
    m_model = createModel<StartBusinessTextModel>(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 24);
    layout->addStretch(1);
    layout->addWidget(m_label, 0, Qt::AlignHCenter | Qt::AlignBottom);

    QVTextStyle style = QuorvinTheme::of(this).headlineMedium();
    style.fontFamily = QuorvinTheme::kDisplayFont;
    style.fontWeight = 600;
    style.applyTo(m_label);
    setText(std::move(text));
}

StartBusinessTextWidget::~StartBusinessTextWidget()
{
    m_model->maybeDispose();
}

void StartBusinessTextWidget::setText(std::optional<QString> text)
{
    m_label->setText(text && !text->isEmpty() ? *text : defaultText());
}
