#pragma once
// The plain white cancel icon (40 box, radius 8, no spinner) that closes the
// trailer, text and content update dialogs; `onPress` runs while `owner` lives.
#include <QWidget>
#include <functional>

class QuorvinIconButton;

QuorvinIconButton *makeCloseIconButton(QWidget *owner, QWidget *parent, std::function<void()> onPress);
