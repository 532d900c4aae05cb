// Records: stored form, both round trips, and the readers' type rules.
#include "launcher/backend/schema/structs/chat_message_struct.h"
#include "launcher/backend/schema/structs/device_info_struct.h"
#include "launcher/backend/schema/structs/device_struct.h"
#include "launcher/backend/schema/structs/game_metadata_struct.h"
#include "launcher/backend/schema/structs/game_server_struct.h"
#include "launcher/backend/schema/structs/news_struct.h"
#include "launcher/backend/schema/structs/version_struct.h"
#include "launcher/backend/schema/structs/version_sync_state_struct.h"
#include "launcher/backend/schema/util/serialization_util.h"
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

namespace {
// Returns the top-level JSON object. Malformed text or a non-object document gives an empty
// object, which the record readers accept as a record with no fields set.
QJsonObject object(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// Reads the stored form through fromSerializableMap and passes error through, so callers can check
// the message on failure.
template<class R>
std::optional<R> readStored(const QString &text, QString *error = nullptr)
{
    return R::fromSerializableMap(object(text), error);
}

// The hash and base URL are fixed, so entries made by this helper differ only in path and size.
FileManifestStruct entry(const QString &path, qint64 size)
{
    FileManifestStruct file;
    file.setRelativePath(path);
    file.setHash(QStringLiteral("0a1b2c3d"));
    file.setSize(size);
    file.setBaseUrl(QStringLiteral("https://cdn.example/v1/"));
    return file;
}

// Sets every field: a downloaded nested entry beside an undownloaded one, a UTC check time, and a
// CRC of 4294967295, which exceeds the int32 range and so tests the qint64 list.
VersionSyncStateStruct syncState()
{
    VersionSyncStateStruct state;
    state.setFilesCount(2);
    state.setTotalCapacity(5000000000);
    state.setIsSynchronized(false);
    FileManifestStruct downloaded = entry(QStringLiteral("Data/b.pak"), 20);
    downloaded.setIsDownloaded(true);
    state.setFilesToDownload({entry(QStringLiteral("a.exe"), 10), downloaded});
    state.setLastCheckTime(QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
    state.setSystemName(QStringLiteral("holvane_2_1"));
    state.setManifestsCRC32({4294967295, 12});
    state.setGameZoneCode(QStringLiteral("Z1"));
    return state;
}

// Non-ASCII text, a newline and quotes in a URL pass through several nesting levels. This
// exercises escaping at each level of the stored form.
ChatMessageStruct chatMessage()
{
    LinkStruct link;
    link.setTitle(QStringLiteral("Guide"));
    link.setUrl(QStringLiteral("https://example/\"q\""));
    VideoLinkStruct video;
    video.setUrl(QStringLiteral("https://example/v.mp4"));
    MessageContentStruct content;
    content.setText(QStringLiteral("Привет\n"));
    content.setLinks({link});
    content.setVideos({video});
    ChatMessageStruct message;
    message.setIsUserMessage(true);
    message.setDateTime(QStringLiteral("2024-05-01T10:00:00Z"));
    message.setThreadId(QStringLiteral("t-1"));
    message.setTopic(QStringLiteral("hardware"));
    message.setContent(content);
    message.setIsHidden(false);
    return message;
}

// Reading the stored text back must give an equal record, identical text and an equal hash. If the
// read fails, the reader's error is shown through QVERIFY2.
template<class R>
void checkStoredRoundTrip(const R &record)
{
    QString error;
    const auto back = readStored<R>(record.serialize(), &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(*back, record);
    QCOMPARE(back->serialize(), record.serialize());
    QCOMPARE(qHash(*back), qHash(record));
}

// The same check for the backend form: toJsonObject output is fed to fromMap. The stored text is
// compared as well, so a field lost in either direction shows up.
template<class R>
void checkBackendRoundTrip(const R &record)
{
    QString error;
    const auto back = R::fromMap(record.toJsonObject(), &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(*back, record);
    QCOMPARE(back->serialize(), record.serialize());
}
} // namespace

#include "tests/records/test_records.h"

// The stored form writes every scalar as a JSON string, bools and negative ints included, and
// omits unset fields. Key order follows the record's field order, not the setter order.
// release_date is set before is_synchronized but written after it.
void TestRecords::storedFormIsExact()
{
    VersionStruct version;
    version.setVersion(QStringLiteral("2.1"));
    version.setReleaseDate(QStringLiteral("2024-03-01"));
    version.setIsSynchronized(true);
    QCOMPARE(version.serialize(),
             QStringLiteral(R"({"version":"2.1","is_synchronized":"true","release_date":"2024-03-01"})"));

    DeviceStruct device;
    device.setServerPort(7777);
    device.setState(-1);
    device.setTitle(QStringLiteral("PC \"1\""));
    QCOMPARE(device.serialize(), QStringLiteral(R"({"title":"PC \"1\"","state":"-1","server_port":"7777"})"));
}

// A nested record or list is first turned into text and then embedded as a JSON string, so each
// level adds a layer of escaping. A list of records is a string holding an array of strings, each
// of which holds an object. Integer lists follow the same rule, so -3 becomes "-3" inside the
// array text.
void TestRecords::nestedStoredFormIsExact()
{
    VersionSyncStateStruct state;
    state.setFilesCount(1);
    FileManifestStruct file;
    file.setRelativePath(QStringLiteral("a.exe"));
    file.setIsDownloaded(false);
    state.setFilesToDownload({file});
    state.setLastCheckTime(QDateTime::fromMSecsSinceEpoch(5, Qt::UTC));
    state.setManifestsCRC32({12, -3});
    QCOMPARE(state.serialize(),
             QStringLiteral(R"({"filesCount":"1","filesToDownload":"[\"{\\\"relativePath\\\":\\\"a.exe\\\",)"
                            R"(\\\"isDownloaded\\\":\\\"false\\\"}\"]","lastCheckTime":"u5",)"
                            R"("manifestsCRC32":"[\"12\",\"-3\"]"})"));

    ChatMessageStruct message;
    MessageContentStruct content;
    LinkStruct link;
    link.setTitle(QStringLiteral("x"));
    content.setLinks({link});
    content.setVideos({});
    message.setContent(content);
    QCOMPARE(message.serialize(),
             QStringLiteral(R"({"content":"{\"links\":\"[\\\"{\\\\\\\"title\\\\\\\":\\\\\\\"x\\\\\\\"}\\\"]\",)"
                            R"(\"videos\":\"[]\"}"})"));
}

// Reading an empty map gives a record with no field set. Getters return defaults, such as empty
// text and 0; toMap is empty and the stored form is {}. An optional-typed getter such as
// lastCheckTime returns nullopt instead.
void TestRecords::emptyRecord()
{
    const auto device = DeviceStruct::fromMap(QJsonObject());
    QVERIFY(device);
    QVERIFY(!device->hasTitle());
    QCOMPARE(device->title(), QString());
    QCOMPARE(device->serverPort(), 0);
    QVERIFY(device->toMap().isEmpty());
    QCOMPARE(device->serialize(), QStringLiteral("{}"));
    QCOMPARE(VersionSyncStateStruct().serialize(), QStringLiteral("{}"));
    QCOMPARE(VersionSyncStateStruct().lastCheckTime(), std::nullopt);
    QVERIFY(!VersionSyncStateStruct().hasFilesToDownload());
}

// toString lists only the set fields, as name: value, wrapped in the record class name. Records
// inside a list print without their class name, as in [{url: u}].
void TestRecords::textForm()
{
    VersionStruct version;
    version.setVersion(QStringLiteral("2.1"));
    version.setIsSynchronized(true);
    QCOMPARE(version.toString(), QStringLiteral("VersionStruct({version: 2.1, is_synchronized: true})"));
    LinkStruct link;
    link.setUrl(QStringLiteral("u"));
    MessageContentStruct content;
    content.setLinks({link});
    QCOMPARE(content.toString(), QStringLiteral("MessageContentStruct({links: [{url: u}]})"));
}

// In this test, GameServer, GameMetadata and News are checked in the backend form only. Manifest
// entries, sync state and the chat records are checked in the stored form only. partnerId at the
// qint64 minimum probes the lower integer edge.
void TestRecords::roundTripsEveryRecord()
{
    VersionStruct version;
    version.setVersion(QStringLiteral("2.1"));
    version.setSystemName(QStringLiteral("holvane"));
    version.setChangelog(QStringLiteral("# Changes\n- \"fixed\""));
    version.setGeneralManifestUrl(QStringLiteral("https://cdn/g.json"));
    version.setZoneManifestUrl(QStringLiteral("https://cdn/z.json"));
    version.setIsSynchronized(false);
    version.setReleaseDate(QStringLiteral("2024-01-01"));
    checkBackendRoundTrip(version);
    checkStoredRoundTrip(version);

    DeviceStruct device;
    device.setTitle(QStringLiteral("PC"));
    device.setState(2);
    device.setServerType(-1);
    device.setPartnerName(QStringLiteral("Partner"));
    device.setGameZoneCode(QStringLiteral("Z1"));
    device.setLocationName(QStringLiteral("Mall"));
    device.setUpdatedAt(QStringLiteral("2024-01-01T00:00:00"));
    device.setServerPort(7777);
    device.setServerIp(QStringLiteral("10.0.0.2"));
    device.setGameZoneTitle(QStringLiteral("Zone"));
    device.setGameZoneImageUrl(QStringLiteral("https://img"));
    device.setPartnerId(std::numeric_limits<qint64>::min());
    device.setAppLauncherVersion(QStringLiteral("1.0.0"));
    checkBackendRoundTrip(device);
    checkStoredRoundTrip(device);

    GameServerStruct server;
    server.setTitle(QStringLiteral("S"));
    server.setState(QStringLiteral("active"));
    server.setType(QStringLiteral("Local"));
    server.setGameZoneCode(QStringLiteral("Z"));
    server.setExpiresAt(QStringLiteral("never"));
    server.setServerIp(QStringLiteral("1.2.3.4"));
    server.setServerPort(1);
    checkBackendRoundTrip(server);

    GameMetadataStruct game;
    game.setId(9);
    game.setIsAvailable(true);
    game.setTitle(QStringLiteral("Game"));
    game.setIsFeatured(false);
    game.setAgeRating(12);
    game.setVideoUrlHd(QStringLiteral("https://hd"));
    game.setLanguage(QStringLiteral("en"));
    checkBackendRoundTrip(game);
    // The backend key for this field is video_url_hd, and it is checked directly because the round
    // trip would not reveal a wrong key.
    QCOMPARE(game.toJsonObject().value(QStringLiteral("video_url_hd")).toString(), QStringLiteral("https://hd"));

    NewsStruct news;
    news.setId(3);
    news.setCreatedAt(QStringLiteral("2024"));
    news.setTitle(QStringLiteral("T"));
    news.setContent(QStringLiteral("**x**"));
    news.setImageUrl(QStringLiteral("https://i"));
    checkBackendRoundTrip(news);

    checkStoredRoundTrip(entry(QStringLiteral("a b/ü.pak"), 1));
    checkStoredRoundTrip(syncState());
    checkStoredRoundTrip(chatMessage());
    checkStoredRoundTrip(chatMessage().content());
    checkStoredRoundTrip(chatMessage().content().links().first());
    checkStoredRoundTrip(chatMessage().content().videos().first());
}

// Integer fields take JSON integers and whole reals. Fractions, text and values beyond qint64 are
// rejected, including 9223372036854775808, which is 2^63. null leaves a field unset, and unknown
// keys are ignored. A number where text is expected, or text where an integer is expected, fails
// the read.
void TestRecords::backendTypeRules_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<qint64>("serverPort");
    QTest::newRow("integer") << R"({"server_port":7777})" << true << qint64(7777);
    QTest::newRow("whole real") << R"({"server_port":7777.0})" << true << qint64(7777);
    QTest::newRow("fraction") << R"({"server_port":7777.5})" << false << qint64(0);
    QTest::newRow("text") << R"({"server_port":"7777"})" << false << qint64(0);
    QTest::newRow("beyond int64") << R"({"server_port":1e300})" << false << qint64(0);
    QTest::newRow("int64 edge") << R"({"server_port":9223372036854775808})" << false << qint64(0);
    QTest::newRow("null") << R"({"server_port":null})" << true << qint64(0);
    QTest::newRow("number in text") << R"({"title":5})" << false << qint64(0);
    QTest::newRow("text in integer") << R"({"state":"3"})" << false << qint64(0);
    QTest::newRow("unknown key") << R"({"other":[1],"server_port":1})" << true << qint64(1);
}

// A read fails exactly when error is filled. Bool fields need a JSON bool: the text "true" and the
// number 1 both fail.
void TestRecords::backendTypeRules()
{
    QFETCH(QString, json);
    QFETCH(bool, reads);
    QFETCH(qint64, serverPort);
    QString error;
    const auto device = DeviceStruct::fromMap(object(json), &error);
    QCOMPARE(device.has_value(), reads);
    QCOMPARE(error.isEmpty(), reads);
    if (device)
        QCOMPARE(device->serverPort(), serverPort);

    QVERIFY(!VersionStruct::fromMap(object(R"({"is_synchronized":"true"})")));
    QVERIFY(!GameMetadataStruct::fromMap(object(R"({"is_available":1})")));
}

// maybeFromMap returns nothing, and leaves error empty, for any value that is not an object; that
// includes a string holding '{}'. For an object it behaves like fromMap and names the offending
// key in the error.
void TestRecords::maybeFromMapTakesObjectsOnly()
{
    for (const QJsonValue &value : {QJsonValue(QJsonArray{1}), QJsonValue(5), QJsonValue(QJsonValue::Null),
                                    QJsonValue(QStringLiteral("{}"))}) {
        QString error;
        QVERIFY(!NewsStruct::maybeFromMap(value, &error));
        QVERIFY(error.isEmpty());
    }
    QString error;
    QVERIFY(!NewsStruct::maybeFromMap(object(R"({"id":"x"})"), &error));
    QVERIFY(error.contains(QStringLiteral("\"id\"")));
    QCOMPARE(NewsStruct::maybeFromMap(object(R"({"id":4})"))->id(), 4);
}

// The stored reader expects text. A JSON number or bool fails the whole read. Text that does not
// parse as the field's type, or null, leaves the field unset without failing the read.
void TestRecords::storedTypeRules_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<bool>("hasState");
    QTest::addColumn<qint64>("state");
    QTest::newRow("digits") << R"({"state":"3"})" << true << true << qint64(3);
    QTest::newRow("not digits") << R"({"state":"abc"})" << true << false << qint64(0);
    QTest::newRow("json number") << R"({"state":3})" << false << false << qint64(0);
    QTest::newRow("json bool") << R"({"title":true})" << false << false << qint64(0);
    QTest::newRow("null") << R"({"state":null})" << true << false << qint64(0);
}

// Stored bools are true only for the exact text "true". TRUE, 1 and yes read as false rather than
// failing.
void TestRecords::storedTypeRules()
{
    QFETCH(QString, json);
    QFETCH(bool, reads);
    QFETCH(bool, hasState);
    QFETCH(qint64, state);
    QString error;
    const auto device = readStored<DeviceStruct>(json, &error);
    QCOMPARE(device.has_value(), reads);
    QCOMPARE(error.isEmpty(), reads);
    if (device) {
        QCOMPARE(device->hasState(), hasState);
        QCOMPARE(device->state(), state);
    }

    QCOMPARE(readStored<VersionStruct>(R"({"is_synchronized":"true"})")->isSynchronized(), true);
    QCOMPARE(readStored<VersionStruct>(R"({"is_synchronized":"TRUE"})")->isSynchronized(), false);
    QCOMPARE(readStored<VersionStruct>(R"({"is_synchronized":"1"})")->isSynchronized(), false);
    QCOMPARE(readStored<FileManifestStruct>(R"({"isDownloaded":"yes"})")->isDownloaded(), false);
}

// An empty record list reads back as set but empty, while an empty integer list reads back as
// unset. Both results still compare equal to a default record.
void TestRecords::syncStateEdgeCases()
{
    VersionSyncStateStruct empty;
    empty.setFilesToDownload({});
    empty.setManifestsCRC32({});
    QCOMPARE(empty.serialize(), QStringLiteral(R"({"filesToDownload":"[]","manifestsCRC32":"[]"})"));
    const auto back = readStored<VersionSyncStateStruct>(empty.serialize());
    QVERIFY(back->hasFilesToDownload());
    QVERIFY(back->filesToDownload().isEmpty());
    QVERIFY(!back->hasManifestsCRC32());
    QCOMPARE(*back, empty);
    QCOMPARE(*back, VersionSyncStateStruct());

    // Integer list elements must be strings of digits, so "x" and the bare number 7 are dropped.
    // Malformed list text leaves the field unset and warns. A real JSON array given for this
    // integer list fails the whole read.
    QCOMPARE(readStored<VersionSyncStateStruct>(R"({"manifestsCRC32":"[\"12\",\"x\",7]"})")->manifestsCRC32(),
             (QList<qint64>{12}));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error deserializing parameter: ")));
    QVERIFY(!readStored<VersionSyncStateStruct>(R"({"manifestsCRC32":"[1"})")->hasManifestsCRC32());
    QVERIFY(!readStored<VersionSyncStateStruct>(R"({"manifestsCRC32":[]})"));

    // The u and l prefixes give the same instant in different specs, and record equality tells
    // them apart. Empty text, or an unknown prefix, leaves the time unset without failing the
    // read.
    const auto utc = readStored<VersionSyncStateStruct>(R"({"lastCheckTime":"u0"})");
    const auto local = readStored<VersionSyncStateStruct>(R"({"lastCheckTime":"l0"})");
    QCOMPARE(utc->lastCheckTime()->timeSpec(), Qt::UTC);
    QCOMPARE(utc->lastCheckTime()->toMSecsSinceEpoch(), 0);
    QCOMPARE(local->lastCheckTime()->timeSpec(), Qt::LocalTime);
    QCOMPARE(local->lastCheckTime()->toMSecsSinceEpoch(), 0);
    QVERIFY(!(*utc == *local));
    QVERIFY(!readStored<VersionSyncStateStruct>(R"({"lastCheckTime":""})")->lastCheckTime());
    QVERIFY(!readStored<VersionSyncStateStruct>(R"({"lastCheckTime":"x1"})")->lastCheckTime());

    // A real JSON array of entry objects reads like the string form.
    const VersionSyncStateStruct state = syncState();
    QJsonArray entries;
    for (const FileManifestStruct &file : state.filesToDownload())
        entries.append(QJsonDocument::fromJson(file.serialize().toUtf8()).object());
    // Only filesToDownload is replaced with a real array; the other fields keep their stored text
    // form.
    QJsonObject stored = object(state.serialize());
    stored.insert(QStringLiteral("filesToDownload"), entries);
    QCOMPARE(VersionSyncStateStruct::fromSerializableMap(stored)->filesToDownload(), state.filesToDownload());
}

// Unlike scalar list elements, which are dropped, an element that cannot become a record fails the
// whole read. The error names the field. A content value that is a bare number also fails.
void TestRecords::listElementWithoutRecordFailsRead()
{
    QString error;
    QVERIFY(!readStored<VersionSyncStateStruct>(R"({"filesToDownload":"[null]"})", &error));
    QVERIFY(!error.isEmpty());
    error.clear();
    QVERIFY(!readStored<MessageContentStruct>(R"({"links":[{"title":1}]})", &error));
    QVERIFY(error.contains(QStringLiteral("links")));
    QVERIFY(!readStored<ChatMessageStruct>(R"({"content":5})"));
}

// Unset content reads as a default MessageContentStruct without marking the field set. A message
// whose content is set to a default therefore compares and hashes equal to one without content. A
// content record rebuilt field by field, with a fresh list, is equal and hashes the same.
void TestRecords::chatDefaults()
{
    ChatMessageStruct message;
    message.setTopic(QStringLiteral("other"));
    QVERIFY(!message.serialize().contains(QStringLiteral("content")));
    QVERIFY(!message.hasContent());
    QCOMPARE(message.content(), MessageContentStruct());
    QVERIFY(!message.hasContent());
    ChatMessageStruct withEmptyBody = message;
    withEmptyBody.setContent(MessageContentStruct());
    QCOMPARE(message, withEmptyBody);
    QCOMPARE(qHash(message), qHash(withEmptyBody));

    const ChatMessageStruct full = chatMessage();
    MessageContentStruct copy;
    copy.setText(full.content().text());
    copy.setLinks(QList<LinkStruct>(full.content().links()));
    copy.setVideos(full.content().videos());
    QCOMPARE(copy, full.content());
    QCOMPARE(qHash(copy), qHash(full.content()));
}

// Both records share the same stored text and have no operator== between them. QVariant comparison
// still separates them by type, while equal values of one class compare equal.
void TestRecords::distinctClassesNeverEqual()
{
    LinkStruct link;
    link.setTitle(QStringLiteral("a"));
    link.setUrl(QStringLiteral("b"));
    VideoLinkStruct video;
    video.setTitle(QStringLiteral("a"));
    video.setUrl(QStringLiteral("b"));
    static_assert(!std::equality_comparable_with<LinkStruct, VideoLinkStruct>);
    QCOMPARE(link.serialize(), video.serialize());
    QVERIFY(QVariant::fromValue(link) != QVariant::fromValue(video));
    QVERIFY(QVariant::fromValue(link) == QVariant::fromValue(LinkStruct(link)));
}

// fromMap(toMap()) copies every set field, and changing the copy leaves the source untouched. An
// unset temperature reads as 0.0. The backend reader takes an integer for a real field and a whole
// real for an integer field, but rejects text for a date-time field.
void TestRecords::deviceInfoCopyIsIndependent()
{
    DeviceInfoStruct slot;
    slot.setTitle(QStringLiteral("Quest 3"));
    slot.setNumber(2);
    slot.setBattery(80);
    slot.setLastUpdate(QDateTime::fromMSecsSinceEpoch(1700000000000));
    slot.setHasData(true);
    const auto copy = DeviceInfoStruct::fromMap(slot.toMap());
    QVERIFY(copy);
    QCOMPARE(*copy, slot);
    QVERIFY(!copy->hasTemperature());
    QCOMPARE(copy->temperature(), 0.0);
    DeviceInfoStruct changed = *copy;
    changed.setBattery(10);
    QCOMPARE(slot.battery(), 80);

    slot.setTemperature(36.6);
    QCOMPARE(DeviceInfoStruct::fromMap(slot.toMap())->temperature(), 36.6);
    QCOMPARE(DeviceInfoStruct::fromMap(object(R"({"temperature":31,"number":3.0})"))->temperature(), 31.0);
    QString error;
    QVERIFY(!DeviceInfoStruct::fromMap(object(R"({"last_update":"2024"})"), &error));
    QVERIFY(!error.isEmpty());
    // The local date-time is written with the l prefix, and 36.6 in its shortest text.
    QCOMPARE(slot.serialize(),
             QStringLiteral(R"({"title":"Quest 3","number":"2","battery":"80","temperature":"36.6",)"
                            R"("last_update":"l1700000000000","has_data":"true"})"));
}

// For a list output, '[]' gives an empty list, while malformed text gives no list yet still
// returns true. For a single output, 'null' gives a default record, and '[]' gives none and warns
// while still returning true. A bare JSON number returns false and fills error.
void TestRecords::deserializeStructParamCases()
{
    const RecordBuilder<LinkStruct> builder = &LinkStruct::fromSerializableMap;
    std::optional<QList<LinkStruct>> list;
    QVERIFY(deserializeStructParam<LinkStruct>(QJsonValue(QStringLiteral("[]")), ParamType::DataStruct, builder, &list));
    QCOMPARE(list, std::optional(QList<LinkStruct>()));
    QVERIFY(deserializeStructParam<LinkStruct>(QJsonValue(QStringLiteral("{x")), ParamType::DataStruct, builder, &list));
    QVERIFY(!list);

    std::optional<LinkStruct> single;
    QVERIFY(deserializeStructParam<LinkStruct>(QJsonValue(QStringLiteral("null")), ParamType::DataStruct, builder, &single));
    QCOMPARE(single, std::optional(LinkStruct()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error deserializing parameter: ")));
    QVERIFY(deserializeStructParam<LinkStruct>(QJsonValue(QStringLiteral("[]")), ParamType::DataStruct, builder, &single));
    QVERIFY(!single);
    QString error;
    QVERIFY(!deserializeStructParam<LinkStruct>(QJsonValue(3), ParamType::DataStruct, builder, &single, &error));
    QVERIFY(!error.isEmpty());
}

// Equality and hashing treat an unset field as equal to one set to its default, though the stored
// text differs. Backend nulls leave fields unset, so that read equals a default record. Text
// fields compare case-sensitively.
void TestRecords::absentEqualsDefault()
{
    GameServerStruct absent;
    GameServerStruct empty;
    empty.setState(QString(""));
    QCOMPARE(absent, empty);
    QCOMPARE(qHash(absent), qHash(empty));
    QVERIFY(absent.serialize() != empty.serialize());
    const auto nullTitle = VersionStruct::fromMap(object(R"({"title":null,"version":null})"));
    QVERIFY(!nullTitle->hasVersion());
    QCOMPARE(*nullTitle, VersionStruct());
    VersionStruct other;
    other.setVersion(QStringLiteral("A"));
    VersionStruct lower;
    lower.setVersion(QStringLiteral("a"));
    QVERIFY(!(other == lower));
}

QTEST_GUILESS_MAIN(TestRecords)
