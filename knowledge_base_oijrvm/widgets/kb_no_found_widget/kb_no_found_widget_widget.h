#pragma once
// The placeholder of a list without items: "No data found", centred.
#include "qv_commons/quorvin_model.h"

#include <QWidget>
#include <memory>

class QLabel;

namespace knowledge_base_oijrvm {

class KBNoFoundWidgetModel : public QuorvinModel
{
};

class KBNoFoundWidgetWidget : public QWidget
{
    Q_OBJECT
public:
    explicit KBNoFoundWidgetWidget(QWidget *parent = nullptr);
    ~KBNoFoundWidgetWidget() override;
    void refresh();
    QLabel *label() const { return m_label; }

private:
    std::shared_ptr<KBNoFoundWidgetModel> m_model;
    QLabel *m_label;
};

} // namespace knowledge_base_oijrvm
