#pragma once
// The toolkit style the app's root sets once: the platform's own style with
// the theme's scroll bars: a `primary` thumb (the same in every state) over no
// track of its own and no arrow buttons, so the page's dark shows around it.
#include "qv_theme/quorvin_theme.h"

#include <QProxyStyle>

class QuorvinStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    static QColor scrollBarThumb() { return QuorvinTheme::of().primary; }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
};
