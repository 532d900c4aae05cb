/*
 * Assembles the credits dialog. The constructor fills TitlesWidget's parameters from the localized
 * crawl text, the volume at opening, the studio line, the portrait list and two audio tracks. It
 * then places a 40 x 40 close box whose button asks DialogHost to close the dialog holding this
 * widget. resizeEvent keeps the panel centred and the close box in the top-right corner, and the
 * destructor hands the model to maybeDispose.
 */
#include "launcher/dialogs/titles_dialog/titles_dialog_widget.h"

#include "launcher/app_state.h"
#include "launcher/dialogs/titles_dialog/titles_dialog_model.h"
#include "launcher/dialogs/titles_dialog/titles_widget.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/venue_settings.h"
#include "launcher/widgets/close_button_widget/close_button_widget_widget.h"

#include <QResizeEvent>

TitlesDialogWidget::TitlesDialogWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TitlesDialog"));
    m_model = createModel<TitlesDialogModel>(this);
    // The texts are looked up through `parent`, which is also the context for the studio line.
    const QVLocalizations texts = QVLocalizations::of(parent);

    TitlesWidget::Params params;
    params.text = texts.getText(QStringLiteral("aort5ze2"));
    // The volume in force when the credits open; a later change does not reach them.
    params.volume = QVAppState::instance()->volume();
    params.title = studioLine(parent);
    params.portraits = portraitList();
    // With two tracks, TitlesWidget has one to fall back to when the first fails, and one to
    // alternate with each time a track ends.
    params.tracks = {QStringLiteral("audios/credits_theme_1.mp3"), QStringLiteral("audios/credits_theme_2.mp3")};
    m_crawl = new TitlesWidget(params, this);

    m_closeBox = new QWidget(this);
    m_closeBox->setFixedSize(40, 40);
    embedCloseButton(m_model->closeButtonWidgetModel, this, m_closeBox,
                     [this] { DialogHost::closeDialogOf(this); }, [] {});
}

TitlesDialogWidget::~TitlesDialogWidget()
{
    m_model->maybeDispose();
}

QStringList TitlesDialogWidget::portraitList()
{
    // A list the venue has set wins even when it is empty, and then the crawl never shows a
    // portrait.
    if (const std::optional<QStringList> listed = VenueSettings::listIfSet(VenueSettings::kCreditsPortraits))
        return *listed;
    return {QStringLiteral(":/assets/images/avatars/avatar_1.svg"), QStringLiteral(":/assets/images/avatars/avatar_2.svg"),
            QStringLiteral(":/assets/images/avatars/avatar_3.svg"), QStringLiteral(":/assets/images/avatars/avatar_4.svg")};
}

QString TitlesDialogWidget::studioLine(const QWidget *context)
{
    // The keys are language codes, and getVariableText picks the entry for the language in force.
    return QVLocalizations::of(context).getVariableText({
        {"en", QStringLiteral("Calvent presents...")},
        {"ru", QStringLiteral("Calvent  представляет...")},
        {"es", QStringLiteral("Calvent presenta...")},
        {"de", QStringLiteral("Calvent präsentiert...")},
        {"zh_Hans", QStringLiteral("Calvent 呈现…")},
        {"pt", QStringLiteral("Calvent apresenta...")},
    });
}

void TitlesDialogWidget::resizeEvent(QResizeEvent *)
{
    // The panel stays 800 x 800, centred in the box, which may be smaller.
    m_crawl->move((width() - TitlesWidget::kSize) / 2, (height() - TitlesWidget::kSize) / 2);
    m_closeBox->move(width() - m_closeBox->width(), 0);
    // In a box small enough for the panel to reach the top-right corner, raise keeps the close
    // button above the panel so it can still be clicked.
    m_closeBox->raise();
}
