/*
 * A centred plain-text label whose text is the localized string for key uhgbmwuu; refresh reads
 * that string again.
 */
#include "knowledge_base_oijrvm/widgets/kb_no_found_widget/kb_no_found_widget_widget.h"

#include "knowledge_base_oijrvm/quorvin/library_localizations.h"
#include "qv_theme/quorvin_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace knowledge_base_oijrvm {

KBNoFoundWidgetWidget::KBNoFoundWidgetWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KBNoFoundWidget"));
    m_model = createModel<KBNoFoundWidgetModel>(this);
    auto *layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    QuorvinTheme::of(this).bodyMedium().applyTo(m_label);
    layout->addWidget(m_label);
    // refresh is registered through QVLibraryLanguage::follow and also runs once here, so the
    // label has its text before any callback comes.
    QVLibraryLanguage::follow(this, [this] { refresh(); });
    refresh();
}

KBNoFoundWidgetWidget::~KBNoFoundWidgetWidget()
{
    m_model->maybeDispose();
}

void KBNoFoundWidgetWidget::refresh()
{
    m_label->setText(QVLocalizations::of(this).getText(QStringLiteral("uhgbmwuu")));
}

} // namespace knowledge_base_oijrvm
