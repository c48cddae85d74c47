// An entry's columns as the local journal and the shared one both select
// them, and the entry read back from such a row.
#pragma once

#include "journal/journal.h"

#include <QSqlQuery>
#include <QString>

// The columns of a JournalEntry but its text, in the order entryFrom reads
// them; the shared journal names the first one local_id.
inline const QString EntryColumnsAfterId = QStringLiteral(
    "time, number, kind, printer, printer_kind, document, status_before, outcome, message, job_id, "
    "byte_count, reprint_of, version, paper_dots");
inline const QString EntryColumns = QStringLiteral("id, ") + EntryColumnsAfterId;

// The entry whose columns start at FIRST in the current row of QUERY; its
// text too when the column after them is "text".
JournalEntry entryFrom(const QSqlQuery& query, int first = 0);
