#pragma once
// The backend schema's enums. They travel by value name ("in_progress"), so
// the enumerators carry exactly the names the backend writes.
#include <QList>
#include <QString>
#include <array>
#include <optional>

enum class TicketState { open, assigned, closed, aborted, paused, in_progress };
enum class TicketTopic { games, hardware, software, calibration, performance, license, other };
enum class TicketLanguage { en, sp, ch, de, ru };
enum class HorizontalAlignment { leading, center, trailing };
enum class GameServerType { demo, production, test };

// Names of an enum's values in declaration order; `known` is false for every
// enum that is not one of the five above.
template<class T>
struct QVEnumInfo
{
    static constexpr bool known = false;
};

template<>
struct QVEnumInfo<TicketState>
{
    static constexpr bool known = true;
    static constexpr const char *typeName = "TicketState";
    static constexpr std::array<const char *, 6> names{"open", "assigned", "closed", "aborted", "paused", "in_progress"};
};
template<>
struct QVEnumInfo<TicketTopic>
{
    static constexpr bool known = true;
    static constexpr const char *typeName = "TicketTopic";
    static constexpr std::array<const char *, 7> names{"games", "hardware", "software", "calibration",
                                                       "performance", "license", "other"};
};
template<>
struct QVEnumInfo<TicketLanguage>
{
    static constexpr bool known = true;
    static constexpr const char *typeName = "TicketLanguage";
    static constexpr std::array<const char *, 5> names{"en", "sp", "ch", "de", "ru"};
};
template<>
struct QVEnumInfo<HorizontalAlignment>
{
    static constexpr bool known = true;
    static constexpr const char *typeName = "HorizontalAlignment";
    static constexpr std::array<const char *, 3> names{"leading", "center", "trailing"};
};
template<>
struct QVEnumInfo<GameServerType>
{
    static constexpr bool known = true;
    static constexpr const char *typeName = "GameServerType";
    static constexpr std::array<const char *, 3> names{"demo", "production", "test"};
};

template<class T>
concept QVBackendEnum = QVEnumInfo<T>::known;

// The value's name, as it travels ("in_progress").
template<QVBackendEnum T>
QString enumName(T value)
{
    const auto index = static_cast<size_t>(value);
    return index < QVEnumInfo<T>::names.size() ? QString::fromLatin1(QVEnumInfo<T>::names[index]) : QString();
}

// All values in declaration order.
template<QVBackendEnum T>
QList<T> enumValues()
{
    QList<T> values;
    for (size_t i = 0; i < QVEnumInfo<T>::names.size(); ++i)
        values.append(static_cast<T>(i));
    return values;
}

// Diagnostic text: "TicketState.open".
template<QVBackendEnum T>
QString toString(T value)
{
    return QString::fromLatin1(QVEnumInfo<T>::typeName) + QLatin1Char('.') + enumName(value);
}

namespace QVEnumListExtensions {
// The first value of the list whose name is exactly `text` (case-sensitive).
template<QVBackendEnum T>
std::optional<T> deserialize(const QList<T> &values, const QString &text)
{
    for (T value : values) {
        if (enumName(value) == text)
            return value;
    }
    return std::nullopt;
}
} // namespace QVEnumListExtensions

// The value of T named `text`; absent for unknown names and for any enum that
// is not one of the five backend enums.
template<class T>
std::optional<T> deserializeEnum(const QString &text)
{
    if constexpr (QVBackendEnum<T>)
        return QVEnumListExtensions::deserialize(enumValues<T>(), text);
    else
        return std::nullopt;
}
