#pragma once
// A label for text that is never markup (outside text included), in a theme
// style: the body style at a given size, weight and colour, or any style.
#include <QColor>

class QLabel;
class QWidget;
struct QVTextStyle;

QLabel *makePlainLabel(QWidget *parent, double fontSize, int fontWeight, const QColor &color);
QLabel *makePlainLabel(QWidget *parent, const QVTextStyle &style);
