#include "journal/entry_row.h"

#include <QSqlRecord>
#include <QVariant>

JournalEntry entryFrom(const QSqlQuery& query, int first)
{
    const auto value = [&](int column) { return query.value(first + column); };
    JournalEntry e;
    e.id = value(0).toLongLong();
    // SQLite keeps the time as ISO text, PostgreSQL as a timestamp.
    const QVariant time = value(1);
    e.time = time.typeId() == QMetaType::QDateTime ? time.toDateTime().toUTC()
                                                   : QDateTime::fromString(time.toString(), Qt::ISODateWithMs);
    e.number = value(2).toString();
    e.kind = sendKindFromJournalName(value(3).toString());
    e.printer = value(4).toString();
    e.printerKind = value(5).toString();
    e.document = value(6).toString();
    e.statusBefore = value(7).toString();
    e.outcome = value(8).toString();
    e.message = value(9).toString();
    e.jobId = value(10).toInt();
    e.byteCount = value(11).toLongLong();
    if (!value(12).isNull()) e.reprintOf = value(12).toLongLong();
    e.version = value(13).toString();
    e.paperDots = value(14).toInt();
    if (query.record().fieldName(first + 15) == QLatin1String("text")) e.text = value(15).toString();
    return e;
}
