// The shared journal: every counter's entries in one PostgreSQL table, for a
// shop with several counters or an owner who wants them in one place.
//
// The local SQLite journal stays the source of truth and is always written
// first; its finished entries are copied afterwards, whenever the server can
// be reached. A shared row is keyed by (counter, journal UUID, local id), so
// a copy made twice is still one row, and a journal started anew never meets
// the rows of the one before.
//
// The address is a postgresql:// URL without a password: the password comes
// from libpq's ~/.pgpass (or PGPASSFILE), never from the settings file.
//
// Nothing waits for the server without a limit: a connection takes at most
// SharedConnectTimeoutSeconds to make, and every statement, the server's
// own answer and the network under it at most SharedTimeLimitSeconds; a
// server that takes a statement and never answers is hung up on (see
// server_watch.h).
#pragma once

#include "journal/journal.h"

#include <QString>
#include <vector>

struct JournalSettings;
class ServerStop;

// Where the shared journal lives, as Qt's QPSQL driver takes it.
struct SharedAddress {
    QString shown;     // the address as written, for messages
    QString host;      // empty: libpq's default Unix socket
    int port = 5432;
    QString database;  // empty: libpq's default, the user's name
    QString user;      // empty: libpq's default, the login name
    QString options;   // libpq keywords for QPSQL's connect options
};

// How long a connection attempt may take, in seconds.
inline constexpr int SharedConnectTimeoutSeconds = 2;
// How long any other wait for the server may take, in seconds.
inline constexpr int SharedTimeLimitSeconds = 5;

// Parses a postgresql:// (or postgres://) address. Throws TolvaneError for
// anything else: an address Qt cannot read, whose message does not show it;
// an address holding a password (in the user part, or a password parameter
// however spelled), shown with the password as ***; a parameter name that
// is not a libpq keyword.
SharedAddress sharedAddress(const QString& url);

// Copies LOCAL's waiting entries to the shared journal at ADDRESS as
// COUNTER's and marks them copied, until all went or STOP is over. Returns
// how many were copied. Throws TolvaneError when the server cannot be
// reached, refuses them, or does not answer in time; what was not copied
// then waits for the next time.
int copyToShared(Journal& local, const SharedAddress& address, const QString& counter, ServerStop& stop);

// One entry of the shared journal: the counter it came from, and the entry
// with its id in that counter's journal.
struct SharedEntry {
    QString counter;
    JournalEntry entry;
};
// The newest LIMIT entries of all counters. Throws TolvaneError.
std::vector<SharedEntry> sharedEntries(const SharedAddress& address, int limit);

// What one copy with the settings left.
struct SharedCopy {
    bool configured = false;  // journalShared names a server
    int waiting = 0;          // entries still waiting afterwards
    QString problem;          // why they wait, one Indonesian line; empty when all went
};
// Copies LOCAL's waiting entries to the shared journal SETTINGS name, if any,
// within STOP. Never throws: a failure is the problem line.
SharedCopy copyWaitingEntries(Journal& local, const JournalSettings& settings, ServerStop& stop);

// "N entri riwayat belum terkirim ke server", or empty when none wait.
QString waitingText(const SharedCopy& copy);
