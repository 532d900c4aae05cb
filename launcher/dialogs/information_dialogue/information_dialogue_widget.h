#pragma once
// The system information dialog: what this PC is to the backend (record
// name, data centre, partner, game server type, zone code, masked PIN), the
// second place where the zone is changed by typing its code, and "System ID".
#include "launcher/backend/schema/structs/device_struct.h"
#include "launcher/backend/schema/structs/game_server_struct.h"

#include <QWidget>
#include <memory>

class InformationDialogueModel;
class QLabel;
class QLineEdit;
class QVButtonWidget;
class QVIconWidget;

enum class GameServerKind { Demo, Local, Cloud };
// The first rule that holds: record type -1, server "demo", record type 1,
// server "production", else cloud. Server types compare exactly.
GameServerKind gameServerKind(const DeviceStruct &device, const GameServerStruct &gameServer);

class InformationDialogueWidget : public QWidget
{
    Q_OBJECT
public:
    explicit InformationDialogueWidget(QWidget *parent = nullptr);
    ~InformationDialogueWidget() override;

    InformationDialogueModel *model() const { return m_model.get(); }
    QLineEdit *zoneCodeField() const { return m_zoneCodeField; }
    QLabel *valueLabel(const QString &key) const;
    QLabel *pinCodeValue() const { return m_pinValue; }
    QWidget *pinCodeRow() const { return m_pinRow; }
    QVButtonWidget *systemIdButton() const { return m_systemIdButton; }

    // What Enter in the zone code field does.
    void submitZoneCode();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refresh();
    void applyFieldLook();

    std::shared_ptr<InformationDialogueModel> m_model;
    QList<std::pair<QLabel *, QString>> m_labels;
    QMap<QString, QLabel *> m_values;
    QVIconWidget *m_typeIcon = nullptr;
    QLineEdit *m_zoneCodeField = nullptr;
    QWidget *m_pinRow = nullptr;
    QLabel *m_pinLabel = nullptr;
    QLabel *m_pinValue = nullptr;
    QVButtonWidget *m_systemIdButton = nullptr;
};
