/*
 * Shows a credit text followed by a flat, underlined link button that opens the studio's site in
 * the browser, both centred in one row. The texts come from localization keys. refresh restyles
 * and resets them from the theme; it runs once at construction and again on each language change.
 * The page opened depends on the language code at click time.
 */
#include "launcher/widgets/calvent/calvent_widget.h"

#include "launcher/quorvin/localizations.h"
#include "qv_commons/quorvin_util.h"
#include "qv_theme/quorvin_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

QString CalventWidget::studioSiteUrl()
{
    return QStringLiteral("https://calvent.example");
}

QString CalventWidget::studioPageFor(const QString &localeText)
{
    // Only the exact code "ru" gets the root; "de", "en" or an empty code all get the root plus
    // "/en".
    return localeText == QLatin1String("ru") ? studioSiteUrl() : studioSiteUrl() + QStringLiteral("/en");
}

CalventWidget::CalventWidget(QWidget *parent)
    : QWidget(parent), m_credit(new QLabel(this)), m_link(new QPushButton(this))
{
    m_model = createModel<CalventModel>(this);
    m_credit->setTextFormat(Qt::PlainText);
    m_credit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_credit->setWordWrap(true);
    m_link->setFlat(true);
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setFocusPolicy(Qt::NoFocus);
    // A bare text link: no splash, hover, focus or highlight colour.
    m_link->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; "
                                         "padding: 0px; text-align: right; }"));
    connect(m_link, &QPushButton::clicked, this, &CalventWidget::openStudioSite);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Stretches on both sides keep the credit and the link together in the middle of the row.
    row->addStretch(1);
    row->addWidget(m_credit);
    row->addWidget(m_link);
    row->addStretch(1);
    QVLanguageController::follow(this, [this] { refresh(); });
    refresh();
}

CalventWidget::~CalventWidget()
{
    m_model->maybeDispose();
}

void CalventWidget::refresh()
{
    const auto theme = QuorvinTheme::of(this);
    const QVLocalizations texts = QVLocalizations::of(this);
    QVTextStyle credit;
    credit.fontFamily = QuorvinTheme::kThemeFont;
    credit.fontSize = 12;
    credit.color = theme.secondaryText;
    credit.applyTo(m_credit);
    m_credit->setText(texts.getText(QStringLiteral("k4eng414")));

    // The link copies the credit's style, so font and size match; only the colour and the
    // underline change.
    QVTextStyle link = credit;
    link.color = theme.primary;
    link.underline = true;
    link.applyTo(m_link);
    m_link->setText(texts.getText(QStringLiteral("asppo43x")));
}

void CalventWidget::openStudioSite()
{
    // The language is read at the moment of the click, not when the widget was built.
    launchURL(studioPageFor(QVLocalizations::of(this).languageCode()));
}
