#pragma once
// The toolkit style the app's root sets once: the platform's own style with
// the theme's scroll-bar thumb (0xFFE81134, the same in every state).
#include <QProxyStyle>

class QuorvinStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    static QColor scrollBarThumb() { return QColor::fromRgba(0xFFE81134); }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
};
