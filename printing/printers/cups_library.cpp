#include "printers/cups_library.h"

#include "tolvane_error.h"

#include <QString>
#include <dlfcn.h>
#include <variant>

namespace {

constexpr char LibraryFile[] = "libcups.so.2";

QString failure(const QString& reason)
{
    return QStringLiteral("Pustaka CUPS \"%1\" %2. Pasang paket libcups2.").arg(QLatin1String(LibraryFile), reason);
}

// The library, or why it cannot be used.
std::variant<CupsLibrary, QString> load()
{
    // Never closed: libcups keeps its state for the whole run.
    void* handle = ::dlopen(LibraryFile, RTLD_NOW | RTLD_LOCAL);
    // dlerror() says why in the loader's English: the cashier gets the plain fact.
    if (!handle) return failure(QStringLiteral("tidak ditemukan atau rusak"));
    CupsLibrary library;
#define TOLVANE_CUPS_RESOLVE(name)                                                  \
    library.name = reinterpret_cast<decltype(library.name)>(::dlsym(handle, #name)); \
    if (!library.name) return failure(QStringLiteral("tidak dapat dipakai: fungsi " #name " tidak ada"));
    TOLVANE_CUPS_FUNCTIONS(TOLVANE_CUPS_RESOLVE)
#undef TOLVANE_CUPS_RESOLVE
    return library;
}

}  // namespace

const CupsLibrary& cupsLibrary()
{
    static const std::variant<CupsLibrary, QString> library = load();
    if (const QString* error = std::get_if<QString>(&library)) throw TolvaneError(*error);
    return std::get<CupsLibrary>(library);
}
