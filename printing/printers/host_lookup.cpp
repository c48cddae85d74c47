/*
 * Turns a printer's host name into TCP addresses within a time limit and puts failures into the
 * cashier's words. lookUpHost hands getaddrinfo to a detached thread and shares a Lookup with it
 * through a shared_ptr. It then waits on the Lookup's condition variable for at most the smaller
 * of the timeout and ConnectSeconds. Whichever side lets go last frees the Lookup, along with any
 * list still in it.
 */
#include "printers/host_lookup.h"

#include "system_reason.h"

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// getaddrinfo has no timeout of its own: it runs on a thread of its own,
// and a lookup that takes too long is left to finish there unseen.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int result = 0;
    int systemError = 0;  // errno, for EAI_SYSTEM
    // Owned here until lookUpHost takes it, so a result nobody waits for any more is freed with
    // the Lookup.
    addrinfo* found = nullptr;
    ~Lookup()
    {
        if (found) ::freeaddrinfo(found);
    }
};

struct LookupFailure {
    int code;
    const char* words;
};

// By code, not by gai_strerror's text: that is English whatever the locale.
const LookupFailure LookupFailures[] = {
    {EAI_NONAME, "nama tidak dikenal"},
    {EAI_NODATA, "nama tidak dikenal"},
    {EAI_ADDRFAMILY, "nama tidak punya alamat jaringan"},
    {EAI_AGAIN, "server nama tidak menjawab"},
    {EAI_FAIL, "server nama gagal"},
    {EAI_SERVICE, "nomor port tidak dapat dipakai"},
    {EAI_MEMORY, "memori tidak cukup"},
};

}  // namespace

QString nameLookupReason(int code, int systemError)
{
    if (code == EAI_SYSTEM) return systemReason(systemError);
    // An unknown code still gets words: its number, through the last line.
    for (const LookupFailure& f : LookupFailures)
        if (f.code == code) return QString::fromUtf8(f.words);
    return QStringLiteral("kesalahan pencarian nama nomor %1").arg(code);
}

QString unreachableMessage(const QString& printer, const QString& reason)
{
    return QStringLiteral("Printer \"%1\" tidak dapat dihubungi: %2.").arg(printer, reason);
}

AddressList lookUpHost(const QString& printer, const QString& host, int port, double timeoutSeconds)
{
    const double limitSeconds = std::min(timeoutSeconds, ConnectSeconds);
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, name = host.toUtf8(), service = QByteArray::number(port)] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int result = ::getaddrinfo(name.constData(), service.constData(), &hints, &found);
        // Taken right after the call, since errno has meaning only for EAI_SYSTEM.
        const int systemError = errno;
        std::lock_guard lock(lookup->mutex);
        lookup->result = result;
        lookup->systemError = systemError;
        lookup->found = found;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();

    std::unique_lock lock(lookup->mutex);
    // A timeout of 2.5 seconds gives 2500 ms; one of 8 seconds is capped by ConnectSeconds at 5000
    // ms.
    const auto limit = std::chrono::milliseconds(int(limitSeconds * 1000));
    const auto notFound = [&](const QString& why) {
        return NameNotFoundError(
            unreachableMessage(printer, QStringLiteral("alamat \"%1\" tidak ditemukan %2").arg(host, why)));
    };
    if (!lookup->done.wait_for(lock, limit, [&] { return lookup->finished; }))
        throw notFound(QStringLiteral("dalam %1 detik").arg(limitSeconds));
    if (lookup->result != 0)
        throw notFound(QStringLiteral("(%1)").arg(nameLookupReason(lookup->result, lookup->systemError)));
    // Exchanging the pointer for null hands ownership to the caller, so ~Lookup does not free the
    // list being returned.
    return AddressList(std::exchange(lookup->found, nullptr));
}
