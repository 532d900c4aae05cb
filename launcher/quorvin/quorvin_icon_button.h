#pragma once
// The builder's square icon-only button. A second press while an awaited
// press runs is always ignored; with showLoadingIndicator the icon turns into
// a spinner and the button takes no pointer input meanwhile.
#include "launcher/quorvin/qv_async_callback.h"
#include "launcher/quorvin/qv_icon.h"

#include <QAbstractButton>
#include <optional>

class HoverTracker;
class LoadingIndicator;

class QuorvinIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Params
    {
        QVIcon icon;
        double borderRadius = 8;
        double buttonSize = 40;
        std::optional<QColor> hoverIconColor;
        bool showLoadingIndicator = false;
        QVAsyncCallback onPressed;
    };

    explicit QuorvinIconButton(Params params, QWidget *parent = nullptr);

    // Rebuild with new parameters: the icon's size and colour are taken again.
    void setParams(Params params);
    const Params &params() const { return m_params; }

    bool isLoading() const { return m_loading; }
    std::optional<double> iconSize() const { return m_iconSize; }
    std::optional<QColor> iconColor() const { return m_iconColor; }
    const QVIcon &effectiveIcon() const { return m_effectiveIcon; }
    // The colour the icon is drawn in now (hover colour while hovered).
    QColor currentIconColor() const;
    bool isHovered() const;
    LoadingIndicator *spinner() const { return m_spinner; }
    // Focused from the keyboard: the focus mark is drawn.
    bool showsFocusMark() const { return m_keyboardFocus && hasFocus(); }
    void press();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    void updateIcon();
    void setLoading(bool loading);

    Params m_params;
    bool m_loading = false;
    bool m_keyboardFocus = false;
    std::optional<double> m_iconSize;
    std::optional<QColor> m_iconColor;
    QVIcon m_effectiveIcon;
    LoadingIndicator *m_spinner;
    HoverTracker *m_hover;
};
