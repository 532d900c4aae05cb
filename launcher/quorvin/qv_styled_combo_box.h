#pragma once
// The drop-down control behind QuorvinDropDown and the language picker: a
// painted rounded box with the shown item (or a hint) and an arrow glyph, and
// a menu in the box's fill with items of a fixed height. All texts are plain.
#include "launcher/quorvin/qv_icon.h"
#include "qv_theme/quorvin_theme.h"

#include <QComboBox>
#include <QMarginsF>
#include <QStyledItemDelegate>

struct QVComboLook
{
    QColor fillColor = QuorvinTheme::of().lionel;
    QColor borderColor = Qt::transparent;
    double borderWidth = 0;
    double borderRadius = 12;
    QVTextStyle textStyle;
    QMarginsF margin;           // inner padding of the box (left = start)
    QMarginsF itemMargin;       // horizontal padding of each menu item
    int itemHeight = 48;
    double menuRadius = 4;
    QVIcon arrow;               // drawn at size 24 at the box's end
    bool centred = false;       // the shown item centred instead of at the start
};

class QVComboItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit QVComboItemDelegate(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}
    void setLook(const QVComboLook &look) { m_look = look; }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QVComboLook m_look;
};

class QVStyledComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit QVStyledComboBox(QWidget *parent = nullptr);

    void setLook(const QVComboLook &look);
    const QVComboLook &look() const { return m_look; }
    void setHint(const QString &hint);
    QString hint() const { return m_hint; }
    // What the closed box shows: the current item's text, else the hint.
    QString shownText() const;
    bool showsHint() const { return currentIndex() < 0; }
    // Where the closed box draws the shown item and the arrow.
    QRectF shownTextRect() const;
    QRectF arrowRect() const;

    void showPopup() override;
    void hidePopup() override;

    // The open menu: rounded, with a soft shadow below it in this much room.
    static constexpr int kMenuShadowBlur = 16;
    static constexpr int kMenuShadowOffset = 4;
    static QMargins menuShadowMargins();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QVComboLook m_look;
    QString m_hint;
    QVComboItemDelegate *m_delegate;
};
