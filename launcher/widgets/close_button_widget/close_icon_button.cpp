/*
 * Builds a cancel icon button whose press runs the handler only while owner still exists and the
 * handler is not empty.
 */
#include "launcher/widgets/close_button_widget/close_icon_button.h"

#include "launcher/quorvin/quorvin_icon_button.h"
#include "qv_theme/quorvin_theme.h"

#include <QPointer>

QuorvinIconButton *makeCloseIconButton(QWidget *owner, QWidget *parent, std::function<void()> onPress)
{
    QuorvinIconButton::Params close;
    close.icon = QVIcon::material(0xe5c9, 24, QuorvinTheme::of().info); // cancel
    close.buttonSize = 40;
    close.borderRadius = 8;
    close.showLoadingIndicator = false;
    // owner and parent can differ: the button lives under parent, while owner's lifetime gates the
    // callback.
    QPointer<QWidget> guard(owner);
    close.onPressed = QVAsyncCallback(std::function<void()>([guard, onPress = std::move(onPress)] {
        if (guard && onPress)
            onPress();
    }));
    return new QuorvinIconButton(std::move(close), parent);
}
