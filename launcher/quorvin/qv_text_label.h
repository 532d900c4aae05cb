#pragma once
// A one-line plain-text label that never cuts a text silently: what does not
// fit its width ends in an ellipsis, and it can shrink to nothing in a row.
// A line height (a multiple of the font size) sets the height of its line box.
#include <QLabel>
#include <optional>

class QVTextLabel : public QLabel
{
    Q_OBJECT
public:
    explicit QVTextLabel(QWidget *parent = nullptr);

    void setLineHeight(std::optional<double> multiple);
    // The text a paint at the current width draws.
    QString displayedText() const;
    // The width of the whole text on one line.
    int naturalWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int lineBoxHeight() const;

    std::optional<double> m_lineHeight;
};
