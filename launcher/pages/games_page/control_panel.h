#pragma once
// A control panel of the games page (Start, Stop): a rounded box that reports
// hover. Its soft shadow is painted by the column it sits in
// (ControlPanelsColumn) from a picture made once per size: a drop-shadow
// effect took the panel's picture whenever anything under it repainted, and
// taking it makes Qt walk every widget of the window first.
#include "launcher/quorvin/rounded_box.h"

#include <QPixmap>
#include <functional>

class ControlPanel : public QVRoundedBox
{
    Q_OBJECT
public:
    ControlPanel(Look look, std::function<void(bool entered)> onHover, QWidget *parent = nullptr);

    // Where the shadow picture goes, in the parent's coordinates.
    QRect shadowGeometry() const;
    QPixmap shadowPixmap(qreal devicePixelRatio) const;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateShadowAt(const QRect &where);

    std::function<void(bool)> m_onHover;
    mutable QPixmap m_shadow;
};
