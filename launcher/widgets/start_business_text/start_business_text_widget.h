#pragma once
// The starting page's advertising line, at the bottom centre of its box: in
// the 28 px display face when it fits, else smaller (down to 14) and wrapped,
// never cut.
#include "launcher/widgets/start_business_text/start_business_text_model.h"

#include <QWidget>
#include <memory>
#include <optional>

class QLabel;

class StartBusinessTextWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StartBusinessTextWidget(std::optional<QString> text, QWidget *parent = nullptr);
    ~StartBusinessTextWidget() override;

    void setText(std::optional<QString> text);
    QLabel *label() const { return m_label; }

    static QString defaultText();
    static constexpr int kBottomSpace = 24;
    static constexpr int kMinimumSize = 14;
    // The font size the label's box allows.
    int fittedPixelSize() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitText();

    int m_fullSize = 28;
    std::shared_ptr<StartBusinessTextModel> m_model;
    QLabel *m_label;
};
