/*
 * Describes the journal's entry table once, as a list of columns. Each column has its name, its
 * SQLite and PostgreSQL types, the PostgreSQL value expression, and a writer and reader for its
 * JournalEntry field. The string builders, entryValues and entryFrom all walk that same list in
 * order, so names, types, value markers, bound values and read positions line up one for one. A
 * column added to the list shows up in each of them. The id is not in the list: entryFrom reads it
 * just before the columns.
 */
#include "journal/entry_row.h"

#include <QStringList>

namespace {

// Text columns hold "" rather than NULL for a text never set.
QVariant text(const QString& value) { return value.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(value); }

// PIECE maps one column to its text, and the pieces are joined with ", " in list order.
template <typename Piece>
QString joined(Piece piece)
{
    QStringList pieces;
    for (const EntryColumn& column : entryColumns()) pieces << piece(column);
    return pieces.join(QStringLiteral(", "));
}

}  // namespace

const std::vector<EntryColumn>& entryColumns()
{
    using E = JournalEntry;
    using V = QVariant;
    // Built on the first call and then shared. Each entry's order fixes its bind and read
    // position. Time is written as UTC ISO text with milliseconds, and PostgreSQL casts it with
    // CAST(? AS TIMESTAMPTZ). Every other column binds a plain "?".
    static const std::vector<EntryColumn> columns = {
        {"time", "TEXT NOT NULL", "TIMESTAMPTZ NOT NULL", "CAST(? AS TIMESTAMPTZ)",
         [](const E& e) { return V(e.time.toUTC().toString(Qt::ISODateWithMs)); },
         [](E& e, const V& v) {
             // SQLite keeps the time as ISO text, PostgreSQL as a timestamp.
             e.time = v.typeId() == QMetaType::QDateTime ? v.toDateTime().toUTC()
                                                         : QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
         }},
        {"number", "TEXT NOT NULL DEFAULT ''", "TEXT NOT NULL", "?", [](const E& e) { return text(e.number); },
         [](E& e, const V& v) { e.number = v.toString(); }},
        {"kind", "TEXT NOT NULL", "TEXT NOT NULL", "?",
         [](const E& e) { return V(QString::fromUtf8(sendKindRow(e.kind).journalName)); },
         [](E& e, const V& v) { e.kind = sendKindFromJournalName(v.toString()); }},
        {"printer", "TEXT NOT NULL", "TEXT NOT NULL", "?", [](const E& e) { return text(e.printer); },
         [](E& e, const V& v) { e.printer = v.toString(); }},
        {"printer_kind", "TEXT NOT NULL DEFAULT ''", "TEXT NOT NULL", "?", [](const E& e) { return text(e.printerKind); },
         [](E& e, const V& v) { e.printerKind = v.toString(); }},
        {"document", "TEXT NOT NULL DEFAULT ''", "TEXT NOT NULL", "?", [](const E& e) { return text(e.document); },
         [](E& e, const V& v) { e.document = v.toString(); }},
        {"status_before", "TEXT NOT NULL DEFAULT ''", "TEXT NOT NULL", "?",
         [](const E& e) { return text(e.statusBefore); }, [](E& e, const V& v) { e.statusBefore = v.toString(); }},
        {"outcome", "TEXT NOT NULL", "TEXT NOT NULL", "?", [](const E& e) { return text(e.outcome); },
         [](E& e, const V& v) { e.outcome = v.toString(); }},
        {"message", "TEXT NOT NULL DEFAULT ''", "TEXT NOT NULL", "?", [](const E& e) { return text(e.message); },
         [](E& e, const V& v) { e.message = v.toString(); }},
        {"job_id", "INTEGER NOT NULL DEFAULT 0", "INTEGER NOT NULL", "?", [](const E& e) { return V(e.jobId); },
         [](E& e, const V& v) { e.jobId = v.toInt(); }},
        {"byte_count", "INTEGER NOT NULL DEFAULT 0", "BIGINT NOT NULL", "?", [](const E& e) { return V(e.byteCount); },
         [](E& e, const V& v) { e.byteCount = v.toLongLong(); }},
        {"reprint_of", "INTEGER", "BIGINT", "?",
         [](const E& e) { return e.reprintOf ? V(*e.reprintOf) : V(QMetaType::fromType<qint64>()); },
         [](E& e, const V& v) {
             // A NULL leaves reprintOf as the default JournalEntry that entryFrom starts from has
             // it. It is written as a typed qint64 null when unset.
             if (!v.isNull()) e.reprintOf = v.toLongLong();
         }},
        {"version", "TEXT NOT NULL", "TEXT NOT NULL", "?", [](const E& e) { return text(e.version); },
         [](E& e, const V& v) { e.version = v.toString(); }},
        {"text", "TEXT NOT NULL DEFAULT ''", "TEXT NOT NULL", "?", [](const E& e) { return text(e.text); },
         [](E& e, const V& v) { e.text = v.toString(); }},
    };
    return columns;
}

QString entryColumnNames()
{
    // Gives "time, number, kind, …, text", in list order.
    return joined([](const EntryColumn& c) { return QString::fromLatin1(c.name); });
}

QString sqliteEntryColumns()
{
    // For example "time TEXT NOT NULL, number TEXT NOT NULL DEFAULT '', …".
    return joined([](const EntryColumn& c) { return QStringLiteral("%1 %2").arg(QLatin1String(c.name), QLatin1String(c.sqliteType)); });
}

QString postgresEntryColumns()
{
    return joined([](const EntryColumn& c) { return QStringLiteral("%1 %2").arg(QLatin1String(c.name), QLatin1String(c.postgresType)); });
}

// Gives "CAST(? AS TIMESTAMPTZ), ?, ?, …", with one marker per column.
QString postgresEntryValues()
{
    return joined([](const EntryColumn& c) { return QString::fromLatin1(c.postgresValue); });
}

// placeholders(3) gives "?, ?, ?", and a count of 0 or less gives an empty string.
QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i) marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

// Values come in list order, so they bind to the columns named by entryColumnNames.
QVariantList entryValues(const JournalEntry& entry)
{
    QVariantList values;
    for (const EntryColumn& column : entryColumns()) values << column.write(entry);
    return values;
}

// FIRST is the position of the id. With the 14 listed columns and first = 2, the id is read at 2
// and the columns at 3 to 16.
JournalEntry entryFrom(const QSqlQuery& query, int first)
{
    JournalEntry entry;
    entry.id = query.value(first).toLongLong();
    const std::vector<EntryColumn>& columns = entryColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) columns[i].read(entry, query.value(first + 1 + int(i)));
    return entry;
}
