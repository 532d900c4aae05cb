#pragma once
// The key-value preferences store: one JSON file in the per-user application
// data folder. Each value keeps its type across a reload (an integer stays an
// integer, a real a real), and the file is written whole or not at all. A file
// that cannot be read is moved aside ("<file>.broken-<time>"), never overwritten;
// one of another user's in a folder of ours is moved aside unread
// ("<file>.another-user-<time>") and a new store made in its place.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

class PreferencesStore
{
public:
    enum class Type { None, String, Int, Double, Bool, StringList };

    // The store of the running program, opened on first use.
    static PreferencesStore *instance();
    // The file behind instance(): "shared_preferences.json" in the app data folder.
    static QString defaultFilePath();

    explicit PreferencesStore(const QString &filePath);

    QString filePath() const { return m_filePath; }
    bool contains(const QString &key) const;
    Type typeOf(const QString &key) const;

    // Each getter gives no value when the key is missing or holds another type.
    std::optional<QString> getString(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    // Each setter changes the value at once and writes the whole file. A failed
    // write is printed; the value stays set in memory and the file on disk
    // stays the last whole version. Returns whether the file was written.
    bool setString(const QString &key, const QString &value);
    bool setInt(const QString &key, qint64 value);
    bool setDouble(const QString &key, double value);
    bool setBool(const QString &key, bool value);
    bool setStringList(const QString &key, const QStringList &value);
    bool remove(const QString &key);

    // Reads the file again (what a restart would see).
    void reload();
    // What the last read saw and did when the file was not a store of ours
    // to read (moved aside, kept in memory only), for the day log; else empty.
    QString notice() const { return m_notice; }

private:
    bool set(const QString &key, const QString &type, const QJsonValue &value);
    bool write();
    void moveAside(const QString &why);
    void warn(const QString &text);

    QString m_filePath;
    QJsonObject m_values;
    // An unreadable file that could not be moved aside, or a file or folder
    // of another user's: nothing replaces it.
    bool m_keptAside = false;
    QString m_notice;
};
