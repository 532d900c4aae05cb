#pragma once
// A box of one fill with rounded corners, optionally outlined by a 1 px line
// just inside its edge; its children lie on top. The screens' panels and
// framed boxes are drawn by it.
#include "launcher/quorvin/qv_button_widget.h"

#include <QColor>
#include <QWidget>
#include <optional>

class QVRoundedBox : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        QColor fill;
        QVCornerRadii radii;
        std::optional<QColor> outline;
    };

    explicit QVRoundedBox(Look look, QWidget *parent = nullptr);

    const Look &look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Look m_look;
};
