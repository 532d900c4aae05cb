#pragma once
// Base of the value records exchanged with the backend and kept in storage.
#include "qv_commons/ordered_json.h"
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>

// A record's fields in declaration order. Values keep their own types: texts,
// qint64, bool, double, QDateTime, nested records as RecordMap, lists as
// QVariantList.
using RecordMap = QList<std::pair<QString, QVariant>>;

// The map as a JSON object (date-times as ISO text). QJsonObject sorts keys;
// use the record's toSerializableMap() where order matters.
QJsonObject toJsonObject(const RecordMap &map);
// "{key: value, ...}" with texts unquoted, for diagnostics.
QString recordMapToString(const RecordMap &map);
// The value under `key`, or an invalid QVariant.
QVariant recordMapValue(const RecordMap &map, const QString &key);

class BaseStruct
{
public:
    virtual ~BaseStruct() = default;

    virtual RecordMap toMap() const = 0;
    // Every value a JSON string; fields without a value have no key.
    virtual OrderedJsonFields toSerializableMap() const = 0;

    QJsonObject toJsonObject() const { return ::toJsonObject(toMap()); }
    // Compact JSON text of toSerializableMap(), keys in declaration order.
    QString serialize() const { return writeOrderedJsonObject(toSerializableMap()); }

protected:
    BaseStruct() = default;
    BaseStruct(const BaseStruct &) = default;
    BaseStruct &operator=(const BaseStruct &) = default;
};

// One optional field: getter with the type's default (never stored), setter,
// hasX(), clearX() and updateX(fn), which changes the held value in place
// (starting from the default when absent).
#define QV_RECORD_FIELD(Type, name, Name)                                                          \
public:                                                                                            \
    Type name() const { return m_##name ? *m_##name : Type{}; }                                    \
    void set##Name(const Type &value) { m_##name = value; }                                        \
    bool has##Name() const { return m_##name.has_value(); }                                        \
    void clear##Name() { m_##name.reset(); }                                                       \
    void update##Name(const std::function<void(Type &)> &change)                                   \
    {                                                                                              \
        if (!m_##name)                                                                             \
            m_##name = Type{};                                                                     \
        change(*m_##name);                                                                         \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    std::optional<Type> m_##name;

// A date-time field has no default: its getter yields absent.
#define QV_RECORD_DATE_FIELD(name, Name)                                                           \
public:                                                                                            \
    std::optional<QDateTime> name() const { return m_##name; }                                     \
    void set##Name(const QDateTime &value) { m_##name = value; }                                   \
    bool has##Name() const { return m_##name.has_value(); }                                        \
    void clear##Name() { m_##name.reset(); }                                                       \
                                                                                                   \
private:                                                                                           \
    std::optional<QDateTime> m_##name;

// The record operations every record class declares.
#define QV_RECORD_COMMON(Class)                                                                    \
public:                                                                                            \
    RecordMap toMap() const override;                                                              \
    OrderedJsonFields toSerializableMap() const override;                                          \
    QString toString() const;                                                                      \
    bool operator==(const Class &other) const;                                                     \
    static auto fieldTable();

#define QV_RECORD_BACKEND_READERS(Class)                                                           \
public:                                                                                            \
    static std::optional<Class> fromMap(const QJsonObject &map, QString *error = nullptr);         \
    static std::optional<Class> maybeFromMap(const QJsonValue &value, QString *error = nullptr);

#define QV_RECORD_STORED_READER(Class)                                                             \
public:                                                                                            \
    static std::optional<Class> fromSerializableMap(const QJsonObject &map, QString *error = nullptr);
