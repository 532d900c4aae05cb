#include "launcher/widgets/start_business_text/start_business_text_widget.h"

#include "qv_theme/quorvin_theme.h"

#include <QFontMetrics>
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
    // The label takes the whole box above the bottom space; its text sits at
    // the bottom centre. Given only its own size hint, a wrapping label chose
    // a narrow width and two lines that the 60-high box cut in half.
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, kBottomSpace);
    layout->addWidget(m_label, 1);

    QVTextStyle style = QuorvinTheme::of(this).headlineMedium();
    style.fontFamily = QuorvinTheme::kDisplayFont;
    style.applyTo(m_label);
    m_fullSize = qRound(style.fontSize.value_or(28));
    setText(std::move(text));
}

int StartBusinessTextWidget::fittedPixelSize() const
{
    // The largest size, down to kMinimumSize, at which the text fits the
    // label's box on as many lines as it needs.
    const QRect box = contentsRect().adjusted(0, 0, 0, -kBottomSpace);
    QFont font = m_label->font();
    for (int size = m_fullSize; size >= kMinimumSize; --size) {
        font.setPixelSize(size);
        const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, qMax(1, box.width()), 1 << 20),
                                                            Qt::TextWordWrap | Qt::AlignHCenter, m_label->text());
        if (needed.width() <= box.width() && needed.height() <= box.height())
            return size;
    }
    return kMinimumSize;
}

void StartBusinessTextWidget::fitText()
{
    QFont font = m_label->font();
    const int size = fittedPixelSize();
    if (font.pixelSize() != size) {
        font.setPixelSize(size);
        m_label->setFont(font);
    }
}

void StartBusinessTextWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitText();
}

StartBusinessTextWidget::~StartBusinessTextWidget()
{
    m_model->maybeDispose();
}

void StartBusinessTextWidget::setText(std::optional<QString> text)
{
    m_label->setText(text && !text->isEmpty() ? *text : defaultText());
    if (isVisible())
        fitText();
}
