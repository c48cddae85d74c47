#include "printers/host_lookup.h"

#include "system_reason.h"

#include <QByteArray>
#include <algorithm>
#include <chrono>
#include <condition_variable>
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
    addrinfo* found = nullptr;
    ~Lookup()
    {
        if (found) ::freeaddrinfo(found);
    }
};

}  // namespace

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
        std::lock_guard lock(lookup->mutex);
        lookup->result = result;
        lookup->found = found;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();

    std::unique_lock lock(lookup->mutex);
    const auto limit = std::chrono::milliseconds(int(limitSeconds * 1000));
    const auto notFound = [&](const QString& why) {
        return NameNotFoundError(
            unreachableMessage(printer, QStringLiteral("alamat \"%1\" tidak ditemukan %2").arg(host, why)));
    };
    if (!lookup->done.wait_for(lock, limit, [&] { return lookup->finished; }))
        throw notFound(QStringLiteral("dalam %1 detik").arg(limitSeconds));
    if (lookup->result != 0)
        throw notFound(QStringLiteral("(%1)").arg(libraryReason(QString::fromLocal8Bit(::gai_strerror(lookup->result)))));
    return AddressList(std::exchange(lookup->found, nullptr));
}
