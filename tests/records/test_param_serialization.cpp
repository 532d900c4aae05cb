// Text forms of page parameters and stored values, and enum names.
#include "launcher/backend/schema/structs/link_struct.h"
#include "launcher/backend/schema/util/serialization_util.h"
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

#include "tests/records/test_param_serialization.h"

// Runs before every test function. From here on, any warning that was not first matched by
// QTest::ignoreMessage fails the current test. Rows that log an expected error therefore need
// warns set, or an explicit ignoreMessage call.
void TestParamSerialization::init()
{
    // Every console line a case expects is announced with ignoreMessage.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

// Each row passes a value, its ParamType as an int and the list flag to serializeParam. A null
// expected QString means no text may come back. warns marks rows that log an 'Error serializing
// parameter' warning.
void TestParamSerialization::serializesValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("isList");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("warns");

    const auto I = int(ParamType::Int), D = int(ParamType::Double), B = int(ParamType::Bool),
               T = int(ParamType::DateTime), C = int(ParamType::Color), E = int(ParamType::Enum);
    QTest::newRow("int") << QVariant(qint64(-42)) << I << false << "-42" << false;
    // Integers are written in full up to the qint64 limit, with no exponent form.
    QTest::newRow("int64 max") << QVariant(std::numeric_limits<qint64>::max()) << I << false << "9223372036854775807" << false;
    // These rows pin the double format. A whole value keeps a trailing .0, as in 2.0. The shortest
    // round-trip digits are used, as in 0.1 rather than a long expansion. Exponent form starts at
    // 1e21 but not at 1e20, and it is used for 1.5e-7 but not for 0.000001.
    QTest::newRow("whole double") << QVariant(2.0) << D << false << "2.0" << false;
    QTest::newRow("shortest double") << QVariant(0.1) << D << false << "0.1" << false;
    QTest::newRow("negative double") << QVariant(-123456.125) << D << false << "-123456.125" << false;
    QTest::newRow("large double") << QVariant(1e21) << D << false << "1e+21" << false;
    QTest::newRow("below 1e21") << QVariant(1e20) << D << false << "100000000000000000000.0" << false;
    QTest::newRow("tiny double") << QVariant(1.5e-7) << D << false << "1.5e-7" << false;
    QTest::newRow("small double") << QVariant(0.000001) << D << false << "0.000001" << false;
    QTest::newRow("bool") << QVariant(false) << B << false << "false" << false;
    // Date-time text is a prefix letter followed by milliseconds since the epoch. The letter is u
    // for a UTC value and l for a local one, and the count may be negative.
    QTest::newRow("utc epoch") << QVariant(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)) << T << false << "u0" << false;
    QTest::newRow("local") << QVariant(QDateTime::fromMSecsSinceEpoch(1700000000123)) << T << false << "l1700000000123"
                           << false;
    QTest::newRow("local before 1970") << QVariant(QDateTime::fromMSecsSinceEpoch(-1)) << T << false << "l-1" << false;
    // In list mode the string "x" does not match Int, so it is dropped with a warning. Each kept
    // element is written as a JSON string, giving ["1","2"].
    QTest::newRow("list of mixed") << QVariant(QVariantList{qint64(1), QStringLiteral("x"), qint64(2)}) << I << true
                                   << R"(["1","2"])" << true;
    QTest::newRow("empty list") << QVariant(QVariantList{}) << I << true << "[]" << false;
    // A single value whose QVariant type does not match the ParamType yields no text and logs a
    // warning.
    QTest::newRow("text as int") << QVariant(QStringLiteral("5")) << I << false << QString() << true;
    QTest::newRow("latlng") << QVariant::fromValue(LatLng{1.5, -2.0}) << int(ParamType::LatLng) << false << "1.5,-2.0"
                            << false;
    // A full alpha byte is dropped from the colour form. If every channel, alpha included, has two
    // equal hex digits, the short form is used: 0x11,0x22,0x33,0x88 becomes #1238. Alpha 0x80
    // cannot shorten, so that colour keeps all eight digits with alpha last.
    QTest::newRow("colour long") << QVariant(QColor::fromRgba(0xFFE81134)) << C << false << "#e81134" << false;
    QTest::newRow("colour short") << QVariant(QColor(0x11, 0x22, 0x33)) << C << false << "#123" << false;
    QTest::newRow("colour short alpha") << QVariant(QColor(0x11, 0x22, 0x33, 0x88)) << C << false << "#1238" << false;
    QTest::newRow("colour alpha 80") << QVariant(QColor(0x11, 0x22, 0x33, 0x80)) << C << false << "#11223380" << false;
    QTest::newRow("enum") << QVariant::fromValue(TicketState::in_progress) << E << false << "in_progress" << false;
    // A plain int given as Enum or DataStruct returns no text, and unlike 'text as int' it logs no
    // warning.
    QTest::newRow("not an enum") << QVariant(3) << E << false << QString() << false;
    QTest::newRow("not a record") << QVariant(3) << int(ParamType::DataStruct) << false << QString() << false;
    // A range is the two date-time forms joined by '|', each keeping its own u or l prefix.
    QTest::newRow("range") << QVariant::fromValue(DateTimeRange{QDateTime::fromMSecsSinceEpoch(5, Qt::UTC),
                                                               QDateTime::fromMSecsSinceEpoch(9, Qt::UTC)})
                           << int(ParamType::DateTimeRange) << false << "u5|u9" << false;
    QTest::newRow("json") << QVariant::fromValue(QJsonValue(QJsonArray{1, "a"})) << int(ParamType::JSON) << false
                          << R"([1,"a"])" << false;
    // NaN has no JSON form, so the JSON type fails and warns.
    QTest::newRow("json nan") << QVariant(qQNaN()) << int(ParamType::JSON) << false << QString() << true;
}

// The expected warning is announced before the call, because init makes any unannounced warning
// fail. The second comparison separates an empty string from no result, which value_or alone would
// merge.
void TestParamSerialization::serializesValues()
{
    QFETCH(QVariant, value);
    QFETCH(int, type);
    QFETCH(bool, isList);
    QFETCH(QString, expected);
    QFETCH(bool, warns);
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error serializing parameter: ")));
    const std::optional<QString> text = serializeParam(value, ParamType(type), isList);
    QCOMPARE(text.value_or(QString()), expected);
    QCOMPARE(text.has_value(), !expected.isNull());
}

// The first argument is divided by 1000 and rounded toward negative infinity, not toward zero:
// -1500 gives -2, -1000 gives exactly -1, and 1999 gives 1. The flag picks the u prefix when true
// and l when false.
void TestParamSerialization::roundsFractionalMillisecondsDown()
{
    QCOMPARE(dateTimeToString(-1500, false), QStringLiteral("l-2"));
    QCOMPARE(dateTimeToString(-1000, true), QStringLiteral("u-1"));
    QCOMPARE(dateTimeToString(1999, false), QStringLiteral("l1"));
}

// An invalid expected QVariant means deserializeParam must return an invalid value. warns marks
// rows that log 'Error deserializing parameter'.
void TestParamSerialization::readsTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("warns");

    const auto I = int(ParamType::Int), D = int(ParamType::Double), B = int(ParamType::Bool),
               T = int(ParamType::DateTime), L = int(ParamType::LatLng), C = int(ParamType::Color);
    QTest::newRow("int") << "-17" << I << QVariant(qint64(-17)) << false;
    // Int and Double reads fail without a warning on text that does not parse. The same holds for
    // an integer beyond qint64.
    QTest::newRow("not int") << "1.5" << I << QVariant() << false;
    QTest::newRow("int overflow") << "99999999999999999999" << I << QVariant() << false;
    QTest::newRow("double") << "2.0" << D << QVariant(2.0) << false;
    QTest::newRow("not double") << "abc" << D << QVariant() << false;
    // Bool is true only for the exact lowercase text true. True, 1 and the empty string give false
    // rather than a failed read.
    QTest::newRow("true") << "true" << B << QVariant(true) << false;
    QTest::newRow("True") << "True" << B << QVariant(false) << false;
    QTest::newRow("1") << "1" << B << QVariant(false) << false;
    QTest::newRow("empty bool") << "" << B << QVariant(false) << false;
    QTest::newRow("u0") << "u0" << T << QVariant(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)) << false;
    QTest::newRow("l0") << "l0" << T << QVariant(QDateTime::fromMSecsSinceEpoch(0)) << false;
    // Digits without a prefix letter read as local milliseconds. Any other leading letter, or
    // empty text, fails. A count past the accepted range warns, while digits too long for qint64
    // fail quietly.
    QTest::newRow("no letter") << "1000" << T << QVariant(QDateTime::fromMSecsSinceEpoch(1000)) << false;
    QTest::newRow("x1") << "x1" << T << QVariant() << false;
    QTest::newRow("empty time") << "" << T << QVariant() << false;
    QTest::newRow("time out of range") << "u8640000000000001" << T << QVariant() << true;
    QTest::newRow("time beyond int64") << "u99999999999999999999" << T << QVariant() << false;
    // LatLng takes two comma-separated numbers and tolerates blanks after the comma. The wrong
    // number of parts fails quietly, but a part that is not a number warns.
    QTest::newRow("latlng") << "1.5, -2" << L << QVariant::fromValue(LatLng{1.5, -2.0}) << false;
    QTest::newRow("latlng 3 parts") << "1,2,3" << L << QVariant() << false;
    QTest::newRow("latlng not a number") << "1,abc" << L << QVariant() << true;
    // The short and long hex forms read back, and so do colour names and rgba() text. A two-digit
    // hex string is rejected with a warning.
    QTest::newRow("colour short") << "#123" << C << QVariant(QColor(0x11, 0x22, 0x33)) << false;
    QTest::newRow("colour short alpha") << "#1238" << C << QVariant(QColor(0x11, 0x22, 0x33, 0x88)) << false;
    QTest::newRow("colour long alpha") << "#11223380" << C << QVariant(QColor(0x11, 0x22, 0x33, 0x80)) << false;
    QTest::newRow("colour name") << "red" << C << QVariant(QColor(255, 0, 0)) << false;
    QTest::newRow("colour rgba") << "rgba(1, 2, 3, 0)" << C << QVariant(QColor(1, 2, 3, 0)) << false;
    QTest::newRow("not a colour") << "#12" << C << QVariant() << true;
    // The range text is split on '|' and each half keeps its own spec, here UTC then local. Text
    // without a second part fails.
    QTest::newRow("range") << "u5|l9" << int(ParamType::DateTimeRange)
                           << QVariant::fromValue(DateTimeRange{QDateTime::fromMSecsSinceEpoch(5, Qt::UTC),
                                                                QDateTime::fromMSecsSinceEpoch(9)})
                           << false;
    QTest::newRow("range one part") << "u5" << int(ParamType::DateTimeRange) << QVariant() << false;
    // Any JSON value is accepted, scalars included. Malformed JSON warns.
    QTest::newRow("json scalar") << "5" << int(ParamType::JSON) << QVariant::fromValue(QJsonValue(5)) << false;
    QTest::newRow("not json") << "{x" << int(ParamType::JSON) << QVariant() << true;
}

// QDateTime equality compares instants only. The time spec is therefore checked separately, so
// that 'u0' and 'l0' are told apart.
void TestParamSerialization::readsTexts()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(QVariant, expected);
    QFETCH(bool, warns);
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error deserializing parameter: ")));
    const QVariant value = deserializeParam(text, ParamType(type));
    QCOMPARE(value.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(value, expected);
        if (value.typeId() == QMetaType::QDateTime)
            QCOMPARE(value.toDateTime().timeSpec(), expected.toDateTime().timeSpec());
    }
}

// List elements must be JSON strings that parse as the element type. The bare number 1 and the
// text x are dropped, leaving 2 and 3. An empty array, a JSON object, or no text at all give an
// invalid value with no warning; only the malformed '[1,' warns.
void TestParamSerialization::readsLists()
{
    QCOMPARE(deserializeParamListAs<qint64>(QStringLiteral(R"([1,"2","x","3"])"), ParamType::Int),
             (QList<qint64>{2, 3}));
    QVERIFY(!deserializeParam(QStringLiteral("[]"), ParamType::Int, true).isValid());
    QVERIFY(!deserializeParam(QStringLiteral("{}"), ParamType::Int, true).isValid());
    QVERIFY(!deserializeParam(std::nullopt, ParamType::Int, true).isValid());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error deserializing parameter: ")));
    QVERIFY(!deserializeParam(QStringLiteral("[1,"), ParamType::Int, true).isValid());
}

// For each value listed by enumValues<T>, serializeParam must produce enumName of that value. Both
// deserializeParamAs and deserializeEnum must then read that name back to the same value.
template<class T>
static void roundTripAll()
{
    for (T value : enumValues<T>()) {
        const auto text = serializeParam(QVariant::fromValue(value), ParamType::Enum);
        QVERIFY(text);
        QCOMPARE(*text, enumName(value));
        QCOMPARE(deserializeParamAs<T>(text, ParamType::Enum), std::optional<T>(value));
        QCOMPARE(deserializeEnum<T>(*text), std::optional<T>(value));
    }
}

// toString prefixes the enum's type name and keeps each value name's own case, giving
// ParamType.int beside ParamType.DataStruct. ParamType names are not read back by either reader,
// whatever the case.
void TestParamSerialization::enumNamesReadBack()
{
    roundTripAll<TicketState>();
    roundTripAll<TicketTopic>();
    roundTripAll<TicketLanguage>();
    roundTripAll<HorizontalAlignment>();
    roundTripAll<GameServerType>();
    QCOMPARE(toString(TicketState::open), QStringLiteral("TicketState.open"));
    QCOMPARE(toString(GameServerType::test), QStringLiteral("GameServerType.test"));
    QCOMPARE(toString(ParamType::DataStruct), QStringLiteral("ParamType.DataStruct"));
    QCOMPARE(toString(ParamType::Int), QStringLiteral("ParamType.int"));
    // Only the five backend enums are read by name.
    QCOMPARE(deserializeEnum<ParamType>(QStringLiteral("Int")), std::nullopt);
    QCOMPARE(deserializeParamAs<ParamType>(QStringLiteral("int"), ParamType::Enum), std::nullopt);
}

// A name must match exactly; blanks, a different case and empty text are all rejected.
void TestParamSerialization::enumNamesAreExact_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("known");
    QTest::newRow("in_progress") << "in_progress" << true;
    QTest::newRow("blank") << "in progress" << false;
    QTest::newRow("upper") << "IN_PROGRESS" << false;
    QTest::newRow("OPEN") << "OPEN" << false;
    QTest::newRow("empty") << "" << false;
}

// The TicketLanguage checks show that 'sp' is a known name while 'es' and 'zh' are not.
void TestParamSerialization::enumNamesAreExact()
{
    QFETCH(QString, text);
    QFETCH(bool, known);
    QCOMPARE(deserializeEnum<TicketState>(text).has_value(), known);
    QCOMPARE(deserializeEnum<TicketTopic>(QStringLiteral("license")), std::optional(TicketTopic::license));
    QCOMPARE(deserializeEnum<TicketLanguage>(QStringLiteral("sp")), std::optional(TicketLanguage::sp));
    QCOMPARE(deserializeEnum<TicketLanguage>(QStringLiteral("es")), std::nullopt);
    QCOMPARE(deserializeEnum<TicketLanguage>(QStringLiteral("zh")), std::nullopt);
}

// The stored form is a JSON object in which bytes are an array of numbers and unset optional
// fields are written as null. Reading it back restores the bytes and the height. An object holding
// only a height fails to read and warns.
void TestParamSerialization::uploadedFileForms()
{
    QVUploadedFile file;
    file.name = QStringLiteral("a.png");
    file.bytes = QByteArray("\x01\xff", 2);
    file.height = 100.0;
    file.originalFilename = QStringLiteral("A.PNG");
    const auto text = serializeParam(QVariant::fromValue(file), ParamType::QVUploadedFile);
    QCOMPARE(*text, QStringLiteral(R"({"name":"a.png","bytes":[1,255],"height":100.0,"width":null,"blurHash":null,)"
                                   R"("originalFilename":"A.PNG"})"));
    const auto back = deserializeParamAs<QVUploadedFile>(text, ParamType::QVUploadedFile);
    QVERIFY(back);
    QCOMPARE(back->bytes, file.bytes);
    QCOMPARE(back->height, std::optional(100.0));
    // Equal bytes in another buffer are another upload.
    QVERIFY(!(*back == file));
    // A plain copy shares the byte buffer, so it compares equal and hashes the same as the
    // original.
    QVUploadedFile shared = file;
    QVERIFY(shared == file);
    QCOMPARE(qHash(shared), qHash(file));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error deserializing parameter: ")));
    QVERIFY(!deserializeParam(QStringLiteral(R"({"height":100})"), ParamType::QVUploadedFile).isValid());
}

// The place's latLng is written first, in the same 'lat,lng' text used for LatLng parameters.
// Quotes in the name are JSON-escaped, and the whole place reads back equal. An empty object reads
// as a place at 0,0. A latLng text with one part fails the read and warns.
void TestParamSerialization::placeRoundTrip()
{
    QVPlace place{LatLng{52.5, 13.25}, QStringLiteral("Hall \"A\""), QStringLiteral("Street 1"),
                  QStringLiteral("Berlin"), QString(), QStringLiteral("DE"), QStringLiteral("10115")};
    const auto text = serializeParam(QVariant::fromValue(place), ParamType::QVPlace);
    QVERIFY(text->startsWith(QStringLiteral(R"({"latLng":"52.5,13.25","name":"Hall \"A\"")")));
    QCOMPARE(deserializeParamAs<QVPlace>(text, ParamType::QVPlace), std::optional(place));
    const auto empty = deserializeParamAs<QVPlace>(QStringLiteral("{}"), ParamType::QVPlace);
    QCOMPARE(empty->latLng, (LatLng{0.0, 0.0}));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error deserializing parameter: ")));
    QVERIFY(!deserializeParam(QStringLiteral(R"({"latLng":"1"})"), ParamType::QVPlace).isValid());
}

// A DataStruct parameter is written as the record's own stored form.
// deserializeParamAs<LinkStruct> reads it back, and it turns the text null into a default record
// rather than failing.
void TestParamSerialization::recordParameter()
{
    LinkStruct link;
    link.setTitle(QStringLiteral("Docs"));
    const auto text = serializeParam(QVariant::fromValue(link), ParamType::DataStruct);
    QCOMPARE(*text, QStringLiteral(R"({"title":"Docs"})"));
    QCOMPARE(deserializeParamAs<LinkStruct>(text, ParamType::DataStruct), std::optional(link));
    QCOMPARE(deserializeParamAs<LinkStruct>(QStringLiteral("null"), ParamType::DataStruct), std::optional(LinkStruct()));
    // Without a builder there is no record to make.
    QVERIFY(!deserializeParam(text, ParamType::DataStruct).isValid());
}

QTEST_GUILESS_MAIN(TestParamSerialization)
