/*
 * Makes a QLabel that always shows its text literally, never as markup, in a style taken from the
 * theme's typography or given whole.
 */
#include "qv_theme/plain_label.h"

#include "qv_theme/quorvin_theme.h"

#include <QLabel>

QLabel *makePlainLabel(QWidget *parent, double fontSize, int fontWeight, const QColor &color)
{
    return makePlainLabel(parent, QuorvinTheme::of(parent).typography().style(fontSize, fontWeight, color));
}

QLabel *makePlainLabel(QWidget *parent, const QVTextStyle &style)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    style.applyTo(label);
    return label;
}
