#include "launcher/widgets/page_frame/page_frame.h"

#include "launcher/custom_code/widgets/windows_buttons_bar.h"
#include "qv_theme/quorvin_theme.h"

#include <QVBoxLayout>

QVBoxLayout *setUpPageFrame(QWidget *page, std::optional<QColor> buttonsBackground)
{
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QuorvinTheme::of(page).primaryBackground);
    page->setPalette(palette);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new WindowsButtonsBar(QColor::fromRgba(0xFFE81134), buttonsBackground, page));
    layout->addStretch(1);
    return layout;
}
