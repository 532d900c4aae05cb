/*
 * Shows a centred, word-wrapped placeholder saying the list has no results, in the language in
 * force. refresh restyles it and sets its text at construction and on every language change.
 */
#include "launcher/widgets/empty_list_widget/empty_list_widget_widget.h"

#include "launcher/quorvin/localizations.h"
#include "qv_theme/quorvin_theme.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyListWidgetWidget::EmptyListWidgetWidget(QWidget *parent)
    : QWidget(parent), m_label(new QLabel(this))
{
    m_model = createModel<EmptyListWidgetModel>(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(m_label, 0, Qt::AlignCenter);
    QVLanguageController::follow(this, [this] { refresh(); });
    refresh();
}

EmptyListWidgetWidget::~EmptyListWidgetWidget()
{
    m_model->maybeDispose();
}

void EmptyListWidgetWidget::refresh()
{
    const auto theme = QuorvinTheme::of(this);
    QVTextStyle style = theme.bodyMedium();
    // The theme's paul colour replaces the colour that bodyMedium carries.
    style.color = theme.paul;
    style.applyTo(m_label);
    // The text comes from this inline table keyed by language code rather than from a localization
    // key.
    m_label->setText(QVLocalizations::of(this).getVariableText({
        {"en", QStringLiteral("No results found")},
        {"ru", QStringLiteral("Не найдено результатов")},
        {"es", QStringLiteral("No hay resultados")},
        {"de", QStringLiteral("Keine Ergebnisse gefunden")},
        {"zh_Hans", QStringLiteral("未找到结果")},
        {"pt", QStringLiteral("Nenhum resultado encontrado")},
    }));
}
