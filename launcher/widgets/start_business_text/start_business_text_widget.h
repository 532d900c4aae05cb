#pragma once
// The starting page's advertising line, at the bottom centre of its box.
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

private:
    std::shared_ptr<StartBusinessTextModel> m_model;
    QLabel *m_label;
};
