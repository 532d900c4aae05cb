#pragma once
// A title-bar strip that only moves the window (no buttons); the side rail
// puts it at its top.
#include <QWidget>

class MovieWindowsBar : public QWidget
{
    Q_OBJECT
public:
    explicit MovieWindowsBar(QWidget *parent = nullptr);
};
