#pragma once
// Declared apart so that moc never parses the test bodies' raw strings.
#include <QObject>

class TestParamSerialization : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void serializesValues_data();
    void serializesValues();
    void roundsFractionalMillisecondsDown();
    void readsTexts_data();
    void readsTexts();
    void readsLists();
    void enumNamesReadBack();
    void enumNamesAreExact_data();
    void enumNamesAreExact();
    void uploadedFileForms();
    void placeRoundTrip();
    void recordParameter();
};
