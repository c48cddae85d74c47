// The one way a printer's host name becomes addresses: getaddrinfo with a
// time limit, so that a name server that does not answer cannot hold a
// receipt longer than a printer that is switched off. Inside the printing
// layer only.
#pragma once

#include "tolvane_error.h"

#include <QString>
#include <memory>
#include <netdb.h>

// How long a name lookup, and then a connect, may take.
inline constexpr double ConnectSeconds = 5.0;

// The name of a printer was not found, or not in time. A probe that tries a
// printer another way must not look the name up again: it passes this on.
class NameNotFoundError : public UnreachableError {
public:
    using UnreachableError::UnreachableError;
};

struct AddressListDeleter {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

// "Printer "PRINTER" tidak dapat dihubungi: REASON."
QString unreachableMessage(const QString& printer, const QString& reason);

// Why a name lookup failed, in the cashier's words: CODE is getaddrinfo's
// result, SYSTEMERROR the errno that goes with EAI_SYSTEM.
QString nameLookupReason(int code, int systemError);

// The TCP addresses of HOST:PORT, for PRINTER. The lookup takes at most
// TIMEOUTSECONDS and never longer than ConnectSeconds; throws
// NameNotFoundError naming the printer and the host otherwise.
AddressList lookUpHost(const QString& printer, const QString& host, int port, double timeoutSeconds);
