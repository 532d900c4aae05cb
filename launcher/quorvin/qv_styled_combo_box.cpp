/*
 * Paints a combo box as a rounded, filled box holding the current item or the hint plus an arrow
 * glyph, and restyles its pop-up as a rounded, shadowed menu of fixed-height items. setLook copies
 * one QVComboLook into the box and its item delegate, which paint from their own copies, and
 * re-applies the view's stylesheet. shownTextRect and arrowRect split the box's inner area, and
 * paintEvent draws into them. The pop-up window is made see-through once in the constructor, and
 * showPopup enlarges it by menuShadowMargins each time so the shadow has room.
 */
#include "launcher/quorvin/qv_styled_combo_box.h"

#include "launcher/quorvin/qv_button_widget.h"
#include "qv_theme/quorvin_theme.h"

#include <QAbstractItemView>
#include <QGraphicsDropShadowEffect>
#include <QLayout>
#include <QPainterPath>
#include <cmath>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

QSize QVComboItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Every row gets the look's itemHeight, whatever height the font would ask for.
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(m_look.itemHeight);
    return s;
}

void QVComboItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    painter->save();
    // The menu's rounded fill is the view's; an item keeps inside its corners.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget)) {
        const QWidget *viewport = view->viewport();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath menu;
        menu.addRoundedRect(QRectF(viewport->rect()), m_look.menuRadius, m_look.menuRadius);
        painter->setClipPath(menu);
    }
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) {
        // Hovered and selected rows get the text colour at 8% opacity, so the tint follows the
        // look; without a text colour the theme's info colour is used.
        QColor overlay = m_look.textStyle.color.value_or(QuorvinTheme::of().info);
        overlay.setAlphaF(0.08);
        painter->fillRect(option.rect, overlay);
    }
    // Only the horizontal item margins apply: the text is centred vertically in the full row and
    // cut with an ellipsis where it runs out of room.
    const QRectF r = QRectF(option.rect).marginsRemoved(
        QMarginsF(m_look.itemMargin.left(), 0, m_look.itemMargin.right(), 0));
    painter->setFont(m_look.textStyle.font());
    painter->setPen(m_look.textStyle.textColor());
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetricsF(painter->font()).elidedText(text, Qt::ElideRight, r.width()));
    painter->restore();
}

QVStyledComboBox::QVStyledComboBox(QWidget *parent)
    : QComboBox(parent), m_delegate(new QVComboItemDelegate(this))
{
    setItemDelegate(m_delegate);
    setFocusPolicy(Qt::StrongFocus);
    // The menu's window is see-through around its rounded box and its shadow.
    QWidget *menu = view()->parentWidget();
    menu->setAttribute(Qt::WA_TranslucentBackground);
    // The native window shadow is turned off because the graphics effect below draws its own.
    menu->setWindowFlag(Qt::NoDropShadowWindowHint);
    menu->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    auto *shadow = new QGraphicsDropShadowEffect(view());
    shadow->setBlurRadius(kMenuShadowBlur);
    shadow->setOffset(0, kMenuShadowOffset);
    shadow->setColor(QuorvinTheme::of().strongShadow);
    view()->setGraphicsEffect(shadow);
    // Applies the default look so the delegate, font and view stylesheet agree from the start.
    setLook(m_look);
}

void QVStyledComboBox::showPopup()
{
    QComboBox::showPopup();
    // Room around the menu for its shadow; the items stay where Qt put them.
    QWidget *menu = view()->parentWidget();
    const QMargins room = menuShadowMargins();
    if (menu->layout())
        menu->layout()->setContentsMargins(room);
    // With the default constants, the window grows by 8 px left and right, 4 px above and 12 px
    // below.
    menu->setGeometry(menu->geometry().marginsAdded(room));
}

QMargins QVStyledComboBox::menuShadowMargins()
{
    // With blur 16 and offset 4, side is 8, top is max(0, 8 - 4) = 4 and bottom is 8 + 4 = 12: the
    // shadow is shifted down, so less room is needed above and more below.
    const int side = kMenuShadowBlur / 2;
    return {side, qMax(0, side - kMenuShadowOffset), side, side + kMenuShadowOffset};
}

void QVStyledComboBox::setLook(const QVComboLook &look)
{
    m_look = look;
    // The delegate keeps its own copy, so a look change reaches the menu items only through this
    // call.
    m_delegate->setLook(look);
    setFont(look.textStyle.font());
    // The open menu: the box's fill, its own small corner radius, no padding.
    view()->setStyleSheet(QStringLiteral("QAbstractItemView { background: %1; border: none; "
                                         "border-radius: %2px; padding: 0px; outline: 0; }"
                                         "QAbstractItemView > QWidget { background: transparent; }")
                              .arg(look.fillColor.name(QColor::HexArgb))
                              .arg(look.menuRadius));
    update();
}

void QVStyledComboBox::setHint(const QString &hint)
{
    m_hint = hint;
    setPlaceholderText(hint);
    update();
}

QString QVStyledComboBox::shownText() const
{
    // A current index of -1, for an empty box or before any choice, shows the hint.
    return currentIndex() >= 0 ? itemText(currentIndex()) : m_hint;
}

void QVStyledComboBox::hidePopup()
{
    QComboBox::hidePopup();
    setFocus(Qt::PopupFocusReason); // the box keeps the focus after a choice or a dismissal
}

namespace {
// The arrow is a fixed square of this side, 4 px from the text; paintEvent resizes the look's
// arrow glyph to this side.
constexpr double kArrowSide = 24;
constexpr double kArrowGap = 4;
}

QRectF QVStyledComboBox::shownTextRect() const
{
    const QRectF inner = QRectF(rect()).marginsRemoved(m_look.margin);
    // The text gets the inner width less the arrow and its gap, never less than zero.
    const double room = qMax(0.0, inner.width() - kArrowSide - kArrowGap);
    if (!m_look.centred)
        return QRectF(inner.left(), inner.top(), room, inner.height());
    // The shown item and its arrow side by side, centred together in the box.
    const double textWidth =
        qMin(room, std::ceil(QFontMetricsF(m_look.textStyle.font()).horizontalAdvance(shownText())) + 1);
    // For example, an inner area from 0 to 200 (centre 100) and text 49.3 px wide give width 51
    // and a group width of 51 + 4 + 24 = 79, so the text starts at 60.5 and the arrow at 115.5.
    const double left = inner.center().x() - (textWidth + kArrowGap + kArrowSide) / 2;
    return QRectF(left, inner.top(), textWidth, inner.height());
}

QRectF QVStyledComboBox::arrowRect() const
{
    const QRectF inner = QRectF(rect()).marginsRemoved(m_look.margin);
    const double left = m_look.centred ? shownTextRect().right() + kArrowGap : inner.right() - kArrowSide;
    // The arrow is centred vertically on the whole box rather than the inner area, so unequal top
    // and bottom margins do not move it.
    return QRectF(left, QRectF(rect()).center().y() - kArrowSide / 2, kArrowSide, kArrowSide);
}

void QVStyledComboBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const double bw = m_look.borderWidth;
    const QPainterPath shape = roundedPath(r, QVCornerRadii::all(m_look.borderRadius));
    p.fillPath(shape, m_look.fillColor);
    // A zero width or a fully transparent border colour skips the border. The stroke follows a
    // rectangle inset by half its width, so all of it lies inside the filled shape.
    if (bw > 0 && m_look.borderColor.alpha() > 0) {
        p.setPen(QPen(m_look.borderColor, bw));
        p.drawPath(roundedPath(r.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2),
                               QVCornerRadii::all(m_look.borderRadius)));
    }
    const QRectF arrowBox = arrowRect();
    // A null arrow leaves its area empty, but the text still gives up that room.
    if (!m_look.arrow.isNull()) {
        QVIcon arrow = m_look.arrow;
        arrow.size = arrowBox.width();
        // An arrow without its own colour takes the theme's secondary text colour.
        arrow.paint(&p, arrowBox, arrow.color.value_or(QuorvinTheme::of().secondaryText));
    }
    const QRectF textRect = shownTextRect();
    p.setFont(m_look.textStyle.font());
    p.setPen(m_look.textStyle.textColor());
    p.drawText(textRect, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine,
               QFontMetricsF(p.font()).elidedText(shownText(), Qt::ElideRight, textRect.width()));
}
