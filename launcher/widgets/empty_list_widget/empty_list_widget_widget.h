#pragma once
// The placeholder of an empty list: "No results found" in the language in force.
#include "launcher/widgets/empty_list_widget/empty_list_widget_model.h"

#include <QWidget>
#include <memory>

class QLabel;

class EmptyListWidgetWidget : public QWidget
{
    Q_OBJECT
public:
    explicit EmptyListWidgetWidget(QWidget *parent = nullptr);
    ~EmptyListWidgetWidget() override;

    void refresh();
    QLabel *label() const { return m_label; }

private:
    std::shared_ptr<EmptyListWidgetModel> m_model;
    QLabel *m_label;
};
