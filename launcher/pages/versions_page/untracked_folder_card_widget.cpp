/*
 * A fixed-size card for a folder found on disk. A folder picture near the top runs onOpen when
 * tapped, a delete button in the top-right corner runs onDelete, and the folder's name sits in a
 * strip along the bottom. The card's HoverTracker is passed on as its hoverChanged signal.
 * setHovered stores the state and repaints only when it changes, and paintEvent then adds a red
 * border.
 */
#include "launcher/pages/versions_page/untracked_folder_card_widget.h"

#include "launcher/quorvin/hover_tracker.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/widgets/rounded_image/rounded_image_widget.h"
#include "qv_theme/quorvin_theme.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// Read from the theme once, when this file's statics are initialised; each card then uses this
// same colour.
const QColor kRed = QuorvinTheme::of().primary;

// The folder picture; a tap on it runs `onTap`.
class FolderPicture : public RoundedImageWidget
{
public:
    FolderPicture(std::function<void()> onTap, QWidget *parent)
        : RoundedImageWidget(QStringLiteral(":/assets/images/folder.svg"), QSize(64, 64), 8, parent),
          m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("folderPicture"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the picture, or one with no callback set, does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};
} // namespace

UntrackedFolderCardWidget::UntrackedFolderCardWidget(const QString &name, std::function<void()> onOpen,
                                                     std::function<void()> onDelete, QWidget *parent)
    : QWidget(parent), m_name(name)
{
    setObjectName(QStringLiteral("untrackedFolderCard"));
    setFixedSize(kSize);
    connect(new HoverTracker(this), &HoverTracker::hoverChanged, this, &UntrackedFolderCardWidget::hoverChanged);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QuorvinTheme::of().cardShadow);
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(4);
    setGraphicsEffect(shadow);

    m_picture = new FolderPicture(std::move(onOpen), this);
    // Centres the 64-pixel picture across the card, 50 pixels from the top; a card 200 wide, for
    // example, places it at x 68.
    m_picture->move((kSize.width() - 64) / 2, 50);

    QuorvinIconButton::Params del;
    del.icon = QVIcon::material(0xe5c9, 24, kRed); // cancel
    del.buttonSize = 40;
    del.borderRadius = 8;
    del.showLoadingIndicator = false;
    del.onPressed = QVAsyncCallback(std::move(onDelete));
    m_delete = new QuorvinIconButton(std::move(del), this);
    m_delete->setObjectName(QStringLiteral("folderDelete"));
    // The 40-pixel button sits 4 pixels in from the top and right edges.
    m_delete->setGeometry(kSize.width() - 4 - 40, 4, 40, 40);

    m_nameLabel = new QLabel(this);
    m_nameLabel->setTextFormat(Qt::PlainText); // a folder name from the disk
    m_nameLabel->setAlignment(Qt::AlignCenter);
    QVTextStyle style = QuorvinTheme::of(this).titleSmall();
    style.color = QuorvinTheme::of().info;
    style.applyTo(m_nameLabel);
    m_nameLabel->setGeometry(8, kSize.height() - 48, kSize.width() - 16, 48);
    // Middle elision keeps both the start and the end of a long name visible within the strip's
    // width, and the tooltip holds the full name.
    m_nameLabel->setText(m_nameLabel->fontMetrics().elidedText(name, Qt::ElideMiddle, kSize.width() - 16));
    m_nameLabel->setToolTip(name);
}

void UntrackedFolderCardWidget::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    update();
}

void UntrackedFolderCardWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath card;
    card.addRoundedRect(box, 16, 16);
    p.fillPath(card, QuorvinTheme::of().clay);
    // The name strip: bottom corners follow the card's.
    p.save();
    // Clipping to the card's path rounds the strip's lower corners; restore removes the clip again
    // before the border is drawn.
    p.setClipPath(card);
    p.fillRect(QRectF(0, box.height() - 48, box.width(), 48), QuorvinTheme::of().simon);
    p.restore();
    if (m_hovered) {
        QPainterPath border;
        // The 1.5-pixel inset is half the 3-pixel pen, so the whole stroke stays inside the
        // widget. The radius of 15 follows the inset of the card's 16.
        border.addRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 15, 15);
        p.setPen(QPen(kRed, 3));
        p.drawPath(border);
    }
}
