#include "qv_theme/plain_label.h"

#include "qv_theme/quorvin_theme.h"

#include <QLabel>

QLabel *makePlainLabel(QWidget *parent, double fontSize, int fontWeight, const QColor &color)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QVTextStyle style = QuorvinTheme::of(parent).bodyMedium();
    style.fontSize = fontSize;
    style.fontWeight = fontWeight;
    style.color = color;
    style.applyTo(label);
    return label;
}
