/*
 * Builds two stand-alone screens and shows each over the whole window through the dialog host: a
 * page with the side rail and a language picker, and the starting page's bottom line in a rainbow
 * frame. Each screen is created here with no parent and handed to DialogHost::show with a size far
 * larger than any window.
 */
#include "launcher/app/screenshot/sample_screens.h"

#include "launcher/custom_code/widgets/rainbow_animated_widget.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/quorvin_language_selector.h"
#include "launcher/widgets/page_frame/page_frame.h"
#include "launcher/widgets/side_nav/side_nav_model.h"
#include "launcher/widgets/start_business_text/start_business_text_widget.h"
#include "qv_theme/quorvin_theme.h"

#include <QVBoxLayout>
#include <limits>

namespace {

// A page that owns its rail's model, as the main pages do.
class SampleRailPage : public QWidget
{
public:
    SampleRailPage() : m_sideNavModel(std::make_shared<SideNavModel>())
    {
        // The model is initialised for this page before the page frame is set up with it.
        m_sideNavModel->initializeFor(this);
        const PageFrameWithRail frame = setUpPageFrame(this, m_sideNavModel, 3);
        frame.layout->setContentsMargins(24, 24, 24, 24);
        // The picker starts at the current language code, lists every localization and uses the
        // medium body style in the theme's info colour.
        QuorvinLanguageSelector::Params picker;
        picker.currentLanguage = QVLanguageController::instance()->languageCode();
        picker.languages = QVLocalizations::languages();
        QVTextStyle text = QuorvinTheme::of().bodyMedium();
        text.color = QuorvinTheme::of().info;
        picker.textStyle = text;
        // Added left-aligned; the stretch below pushes it to the top of the content.
        frame.layout->addWidget(new QuorvinLanguageSelector(picker, frame.content), 0, Qt::AlignLeft);
        frame.layout->addStretch(1);
    }
    // The model is disposed here, before the shared pointer member releases it.
    ~SampleRailPage() override { m_sideNavModel->dispose(); }

private:
    std::shared_ptr<SideNavModel> m_sideNavModel;
};

void showOverWindow(QWidget *pageHost, QWidget *sample)
{
    // Only the size is set; every other option keeps its default.
    DialogOptions options;
    options.size = QSize(1 << 16, 1 << 16); // shrunk to the whole window
    DialogHost::show(pageHost, sample, options);
}

} // namespace

void showSampleSideNav(QWidget *pageHost)
{
    showOverWindow(pageHost, new SampleRailPage);
}

void showSampleStartBusinessText(QWidget *pageHost)
{
    // The starting page's bottom line: 60 in from each side, 60 high, in the
    // sliding rainbow.
    auto *page = new QWidget;
    // Without auto-fill the window beneath would show through; the fill uses the palette's Window
    // colour, set next to the theme's primary background.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QuorvinTheme::of().primaryBackground);
    page->setPalette(palette);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(60, 0, 60, 0);
    column->addStretch(1);
    // The text is looked up by key for the localization in effect for this page.
    const QString text = QVLocalizations::of(page).getText(QStringLiteral("tqknk96p"));
    // The rainbow widget receives a factory that builds a fresh text widget, with the text copied
    // into the lambda.
    column->addWidget(new RainbowAnimatedWidget(
        std::numeric_limits<double>::infinity(), 60, [text] { return new StartBusinessTextWidget(text); }, true,
        page));
    showOverWindow(pageHost, page);
}
