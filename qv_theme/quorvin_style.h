#pragma once
// The toolkit style the app's root sets once: the platform's own style with
// the theme's scroll-bar thumb (`primary`, the same in every state).
#include "qv_theme/quorvin_theme.h"

#include <QProxyStyle>

class QuorvinStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    static QColor scrollBarThumb() { return QuorvinTheme::of().primary; }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
};
