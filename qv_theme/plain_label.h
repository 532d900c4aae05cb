#pragma once
// A label for text that is never markup (outside text included), in the
// theme's body style at a given size, weight and colour.
#include <QColor>

class QLabel;
class QWidget;

QLabel *makePlainLabel(QWidget *parent, double fontSize, int fontWeight, const QColor &color);
