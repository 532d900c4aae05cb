#pragma once
// The support page: the rail and, on a rounded panel, the contact panel.
#include <QWidget>
#include <memory>

class ContactWidgetWidget;
class SupportPageModel;

class SupportPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SupportPageWidget(QWidget *parent = nullptr);
    ~SupportPageWidget() override;

    SupportPageModel *model() const { return m_model.get(); }
    ContactWidgetWidget *contactWidget() const { return m_contact; }

private:
    std::shared_ptr<SupportPageModel> m_model;
    ContactWidgetWidget *m_contact = nullptr;
};
