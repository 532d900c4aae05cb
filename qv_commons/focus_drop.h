#pragma once
// A tap on `scope` where no control takes it drops the keyboard focus, as on
// a touch screen: a text field loses its cursor when the operator taps the
// page around it. Controls (buttons, fields, lists, sliders, web views) keep
// their own taps.
#include <QWidget>

void dropFocusOnFreeTap(QWidget *scope);

// Whether a press on `widget` is taken by a control between it and `scope`.
bool tapTakenByControl(const QWidget *widget, const QWidget *scope);
