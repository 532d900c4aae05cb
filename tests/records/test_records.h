/*
 * Declares the slots of a Qt Test class: QtTest runs each private slot as one test case, and a
 * slot ending in _data supplies rows that the slot of the same name runs once per row.
 */
#pragma once
// Declared apart so that moc never parses the test bodies' raw strings.
#include <QObject>

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void storedFormIsExact();
    void nestedStoredFormIsExact();
    void emptyRecord();
    void textForm();
    void roundTripsEveryRecord();
    void backendTypeRules_data();
    void backendTypeRules();
    void maybeFromMapTakesObjectsOnly();
    void storedTypeRules_data();
    void storedTypeRules();
    void syncStateEdgeCases();
    void listElementWithoutRecordFailsRead();
    void chatDefaults();
    void distinctClassesNeverEqual();
    void deviceInfoCopyIsIndependent();
    void deserializeStructParamCases();
    void absentEqualsDefault();
};
