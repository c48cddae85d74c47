// An entry's columns, one table for both journals: each column's name, its
// type in the local SQLite journal and in the shared PostgreSQL one, and how
// its value is written from and read into a JournalEntry. Both schemas, both
// inserts and the reading of a row are made from it.
#pragma once

#include "journal/journal.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <vector>

struct EntryColumn {
    const char* name;
    const char* sqliteType;
    const char* postgresType;
    const char* postgresValue;  // its placeholder in the shared journal's insert
    QVariant (*write)(const JournalEntry& entry);
    void (*read)(JournalEntry& entry, const QVariant& value);
};

// Every column of an entry but its id, which each journal keys in its own way.
const std::vector<EntryColumn>& entryColumns();

// "time, number, ...": the columns' names, joined for a statement.
QString entryColumnNames();
// "NAME TYPE, ...": the columns as a CREATE TABLE names them.
QString sqliteEntryColumns();
QString postgresEntryColumns();
// "?, CAST(? AS TIMESTAMPTZ), ...": the shared journal's placeholders.
QString postgresEntryValues();
// "?, ?, ...": COUNT placeholders.
QString placeholders(int count);
// ENTRY's values, in the columns' order.
QVariantList entryValues(const JournalEntry& entry);

// The entry whose id is at FIRST in the current row of QUERY, its columns
// (entryColumnNames()) right after it.
JournalEntry entryFrom(const QSqlQuery& query, int first = 0);
