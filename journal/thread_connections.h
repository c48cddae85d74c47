// Qt SQL connections, one per thread and database: a connection belongs to
// the thread that opened it and is never shared. Each thread's connections
// are closed when the thread ends.
#pragma once

#include <QSqlDatabase>
#include <QString>

// This thread's connection for KEY, or an invalid one when there is none yet.
QSqlDatabase threadConnection(const QString& key);
// A new, unopened connection of DRIVER for KEY on this thread.
QSqlDatabase addThreadConnection(const QString& key, const QString& driver);
// Closes and forgets this thread's connection for KEY, if any.
void forgetThreadConnection(const QString& key);
