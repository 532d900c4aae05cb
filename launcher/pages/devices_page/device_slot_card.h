#pragma once
// One headset slot on the devices page: number, title, the running game and
// the live readings of a connected headset, or "Offline" for an empty slot.
// Updated in place on every report; whatever a headset sends is shown as
// plain text, cut with an ellipsis to its place.
#include "launcher/backend/schema/structs/device_info_struct.h"

#include <QColor>
#include <QWidget>

class BatteryGauge;
class QGraphicsOpacityEffect;
class QLabel;
class QVIconWidget;

class DeviceSlotCard : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceSlotCard(QWidget *parent = nullptr);

    void setDevice(const DeviceInfoStruct &device, const QString &locale);
    // Border width (3 while the monitor timer runs, else 0) and colour.
    void setBorder(int width, const QColor &color);
    void setTexts(const QString &offline, const QString &memory, const QString &lastUpdate,
                  const QString &noStartedGame);

    const DeviceInfoStruct &device() const { return m_device; }
    qint64 number() const { return m_device.number(); }
    bool hasData() const { return m_device.hasData(); }
    int borderWidth() const { return m_borderWidth; }
    QColor borderColor() const { return m_borderColor; }

    // The texts a test or the operator reads, in the order they are shown.
    QString numberText() const;
    QString titleText() const;
    QString activeAppText() const;
    QString statusText() const;
    QString temperatureText() const;
    QString batteryText() const;
    QString systemText() const;
    QString memoryText() const;
    QString lastUpdateText() const;
    BatteryGauge *batteryGauge() const { return m_battery; }
    double contentOpacity() const;
    QList<QLabel *> labels() const;

signals:
    void hovered(qint64 number);
    void left();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void showTexts();

    DeviceInfoStruct m_device;
    QString m_locale = QStringLiteral("en");
    QString m_offlineText, m_memoryText, m_lastUpdateText, m_noStartedGameText;
    int m_borderWidth = 0;
    QColor m_borderColor = Qt::transparent;

    QWidget *m_content;
    QGraphicsOpacityEffect *m_opacity;
    QLabel *m_number, *m_title, *m_activeApp;
    QWidget *m_offlineGroup, *m_liveGroup;
    QLabel *m_offline, *m_temperature, *m_batteryLevel;
    BatteryGauge *m_battery;
    QLabel *m_system, *m_memory, *m_lastUpdateLabel, *m_lastUpdate;
};
