/*
 * Keeps each agent's latest report in a list ordered by first arrival and maps slot numbers 1 to
 * kMaxSlots onto entries of that list. store(), removeIfOwnedBy() and passOn() change the entries.
 * Each change that alters what a slot shows marks that slot once in a changed list, and
 * takeChangedSlots() hands out those slots' records and clears the marks. When several entries
 * report one number, the slot shows the one latest in the list.
 */
#include "launcher/custom_code/device_agent_server/device_report_table.h"

DeviceInfoStruct DeviceReportTable::emptySlot(qint64 number)
{
    DeviceInfoStruct empty;
    empty.setTitle(QString());
    empty.setNumber(number);
    empty.setMemory(QString());
    empty.setBattery(0);
    empty.setTemperature(0.0);
    empty.setActiveApp(QString());
    empty.setHasData(false);
    empty.setOsVersion(QString());
    empty.setFirmware(QString());
    return empty;
}

// One place more than kMaxSlots, so a slot number indexes directly; place 0 is never used.
DeviceReportTable::DeviceReportTable()
    : m_slotOwner(size_t(kMaxSlots) + 1, -1)
    , m_slotChanged(size_t(kMaxSlots) + 1, false)
{
}

void DeviceReportTable::store(const QString &agentId, DeviceInfoStruct info, const AgentSession *owner)
{
    // A known agent keeps its place in the list, and so its rank; a new one goes to the end.
    qsizetype index = m_deviceIndex.value(agentId, -1);
    std::optional<qint64> oldNumber;
    if (index >= 0) {
        DeviceEntry &entry = m_devices[index];
        if (entry.info.hasNumber())
            oldNumber = entry.info.number();
        entry.info = std::move(info);
        entry.owner = owner;
    } else {
        index = m_devices.size();
        m_devices.append({agentId, std::move(info), owner});
        m_deviceIndex.insert(agentId, index);
    }
    showInSlots(index, oldNumber);
}

bool DeviceReportTable::removeIfOwnedBy(const QString &agentId, const AgentSession *owner)
{
    const qsizetype index = m_deviceIndex.value(agentId, -1);
    if (index < 0 || m_devices[index].owner != owner)
        return false;
    removeDevice(index);
    return true;
}

void DeviceReportTable::passOn(const QString &agentId, const AgentSession *from, const AgentSession *to)
{
    const qsizetype index = m_deviceIndex.value(agentId, -1);
    if (index >= 0 && m_devices[index].owner == from)
        m_devices[index].owner = to;
}

// Later entries win a shared number: an agent enters the list with its first
// report on its current connection. A report changes its own slot only.
void DeviceReportTable::showInSlots(qsizetype index, std::optional<qint64> oldNumber)
{
    const DeviceInfoStruct &info = m_devices[index].info;
    const std::optional<qint64> number = info.hasNumber() ? std::optional<qint64>(info.number()) : std::nullopt;
    auto inRange = [](std::optional<qint64> n) { return n && *n >= 1 && *n <= kMaxSlots; };
    // When the entry moved away from the number whose slot it showed, that slot falls to the
    // latest other entry with the number, or to none.
    if (inRange(oldNumber) && oldNumber != number && m_slotOwner[size_t(*oldNumber)] == index)
        showLatestOf(*oldNumber);
    // Example: A at place 0 and B at place 1 both report 3, so slot 3 shows B, and a new report
    // from A leaves the slot with B. A number outside 1 to kMaxSlots shows in no slot.
    if (inRange(number) && m_slotOwner[size_t(*number)] <= index) {
        m_slotOwner[size_t(*number)] = index;
        markSlotChanged(*number);
    }
}

void DeviceReportTable::showLatestOf(qint64 number)
{
    qsizetype owner = -1;
    for (qsizetype i = m_devices.size() - 1; i >= 0 && owner < 0; --i) {
        const DeviceInfoStruct &info = m_devices[i].info;
        if (info.hasNumber() && info.number() == number)
            owner = i;
    }
    m_slotOwner[size_t(number)] = owner;
    markSlotChanged(number);
}

void DeviceReportTable::markSlotChanged(qint64 number)
{
    // The flag keeps each slot at most once in the changed list.
    if (!m_slotChanged[size_t(number)]) {
        m_slotChanged[size_t(number)] = true;
        m_changedSlots.push_back(number);
    }
}

void DeviceReportTable::removeDevice(qsizetype index)
{
    // Copied before removeAt() ends the entry.
    const DeviceInfoStruct removed = m_devices[index].info;
    m_devices.removeAt(index);
    m_deviceIndex.clear();
    for (qsizetype i = 0; i < m_devices.size(); ++i)
        m_deviceIndex.insert(m_devices[i].agentId, i);
    // The entries after it move up one place; their slots show what they did.
    for (qsizetype &owner : m_slotOwner) {
        if (owner > index)
            --owner;
    }
    if (removed.hasNumber() && removed.number() >= 1 && removed.number() <= kMaxSlots
        && m_slotOwner[size_t(removed.number())] == index)
        showLatestOf(removed.number());
}

void DeviceReportTable::takeChangedSlots(QMap<qint64, DeviceInfoStruct> &changes)
{
    for (const qint64 number : m_changedSlots) {
        const qsizetype owner = m_slotOwner[size_t(number)];
        // A slot with no entry gets an empty record that keeps its number; a key already in
        // changes is replaced.
        changes.insert(number, owner >= 0 ? m_devices[owner].info : emptySlot(number));
        m_slotChanged[size_t(number)] = false;
    }
    m_changedSlots.clear();
}
