#pragma once
// The latest report of each agent, laid out in slots by the number the
// headset reports: what the devices page shows, and which slots changed
// since they were last handed out.
#include "launcher/backend/schema/structs/device_info_struct.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

class AgentSession;

class DeviceReportTable
{
public:
    // Slots laid out, whatever the table's size: a broken stored count must
    // not allocate without bound.
    static constexpr qint64 kMaxSlots = 1024;

    // The record of a slot no headset shows; its time is set when handed out.
    static DeviceInfoStruct emptySlot(qint64 number);

    DeviceReportTable();

    // The agent's newest record, sent by `owner`.
    void store(const QString &agentId, DeviceInfoStruct info, const AgentSession *owner);
    // Removes the agent's entry when `owner` sent it; whether it did. A stale
    // connection of a headset that has reconnected leaves the new entry alone.
    bool removeIfOwnedBy(const QString &agentId, const AgentSession *owner);
    // The entry `from` sent is `to`'s from now on: a session that replaces
    // another keeps the headset's card.
    void passOn(const QString &agentId, const AgentSession *from, const AgentSession *to);
    bool hasChangedSlots() const { return !m_changedSlots.empty(); }
    // Puts the record of every slot changed since the last take into `changes`.
    void takeChangedSlots(QMap<qint64, DeviceInfoStruct> &changes);

private:
    // The latest report of an agent and the session that sent it.
    struct DeviceEntry
    {
        QString agentId;
        DeviceInfoStruct info;
        const AgentSession *owner = nullptr;
    };

    void showInSlots(qsizetype index, std::optional<qint64> oldNumber);
    void showLatestOf(qint64 number);
    void markSlotChanged(qint64 number);
    void removeDevice(qsizetype index);

    QList<DeviceEntry> m_devices;
    QHash<QString, qsizetype> m_deviceIndex;  // agent id -> index in m_devices
    // Per slot number (from 1) the index of the entry it shows, -1 for none.
    std::vector<qsizetype> m_slotOwner;
    std::vector<qint64> m_changedSlots;
    std::vector<bool> m_slotChanged;
};
