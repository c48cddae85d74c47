/*
 * Turns printer names, as typed or stored, into a PrinterAddress and refuses bad ones with a
 * TolvaneError that names the printer. parsePrinterName splits a scheme at the first "://", checks
 * what follows with refuseCredentials and splitHostPort, and rebuilds a normalised name.
 * networkPrinterName passes typed addresses through it, while devicePrinterName checks a path
 * against a pattern or the file system.
 */
#include "printers/printer_name.h"

#include "tolvane_error.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

#include <sys/stat.h>

namespace {

const QString SocketScheme = QStringLiteral("socket");
const QString IppScheme = QStringLiteral("ipp");
const QString IppsScheme = QStringLiteral("ipps");
constexpr int DefaultIppPort = 631;

// Always throws, so callers carry on after it with no return. The name passes through visibleText,
// so control characters cannot break the message.
[[noreturn]] void badName(const QString& name, const QString& reason)
{
    throw TolvaneError(QStringLiteral("Nama printer \"%1\" tidak sah: %2.").arg(visibleText(name), reason));
}

// A user name or password in the address is refused, and never echoed: the
// message shows "***" in its place.
void refuseCredentials(const QString& name, qsizetype authorityStart, const QString& authority)
{
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at < 0) return;
    QString masked = name;
    masked.replace(authorityStart, at, QStringLiteral("***"));
    badName(masked, QStringLiteral("alamat printer tidak boleh berisi nama pengguna atau kata sandi"));
}

struct HostPort {
    QString host;
    int port = 0;  // 0: none given
};

// "host", "host:port", "[v6]" or "[v6]:port".
HostPort splitHostPort(const QString& name, const QString& authority)
{
    HostPort result;
    QString portText;
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0) badName(name, QStringLiteral("tanda ] penutup alamat IPv6 tidak ada"));
        result.host = authority.mid(1, close - 1);
        const QString rest = authority.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':')) badName(name, QStringLiteral("sesudah alamat IPv6 hanya boleh :PORT"));
            portText = rest.mid(1);
            if (portText.isEmpty()) badName(name, QStringLiteral("nomor port kosong"));
        }
    } else {
        // The last colon separates the port: kasir.local:9101 gives host kasir.local and port
        // 9101. A host that still holds a colon is unbracketed IPv6 and is refused below.
        const qsizetype colon = authority.lastIndexOf(u':');
        result.host = colon < 0 ? authority : authority.left(colon);
        if (colon >= 0) {
            portText = authority.mid(colon + 1);
            if (portText.isEmpty()) badName(name, QStringLiteral("nomor port kosong"));
        }
        if (result.host.contains(u':')) badName(name, QStringLiteral("alamat IPv6 ditulis dalam [ ]"));
    }
    if (result.host.isEmpty()) badName(name, QStringLiteral("alamat printer tidak ada"));
    if (!portText.isEmpty()) {
        bool ok = false;
        const int port = portText.toInt(&ok);
        // The digitsOnly test keeps the port to plain digits, whatever other spellings toInt would
        // accept.
        const bool digitsOnly = std::all_of(portText.begin(), portText.end(), [](QChar c) { return c.isDigit(); });
        if (!ok || !digitsOnly || port < 1 || port > 65535)
            badName(name, QStringLiteral("nomor port \"%1\" harus 1 sampai 65535").arg(portText));
        result.port = port;
    }
    return result;
}

QString authorityOf(const QString& host, int port)
{
    // IPv6 hosts get their brackets back so the colon before the port stays unambiguous: fe80::1
    // with 9100 gives [fe80::1]:9100.
    const QString h = host.contains(u':') ? u'[' + host + u']' : host;
    return h + u':' + QString::number(port);
}

}  // namespace

PrinterAddress parsePrinterName(const QString& name)
{
    if (name.isEmpty()) throw TolvaneError(QStringLiteral("Belum ada printer yang dipilih (nama printer kosong). Pilih printer struk lewat Seting → Printer."));
    PrinterAddress address;
    const qsizetype sep = name.indexOf(QStringLiteral("://"));
    // A name starting with '/' stays a device path even if it contains "://". A leading "://" (sep
    // 0) is no scheme. Both fall through to the forms below.
    if (sep > 0 && !name.startsWith(u'/')) {
        const QString scheme = name.left(sep).toLower();
        const QString rest = name.mid(sep + 3);
        if (scheme == SocketScheme) {
            QString authority = rest;
            if (authority.endsWith(u'/')) authority.chop(1);
            refuseCredentials(name, sep + 3, authority);
            if (authority.contains(u'/') || authority.contains(u'?'))
                badName(name, QStringLiteral("alamat socket hanya HOST:PORT"));
            const HostPort hp = splitHostPort(name, authority);
            address.kind = PrinterKind::Socket;
            address.host = hp.host;
            address.port = hp.port ? hp.port : DefaultSocketPort;
            address.name = SocketScheme + QStringLiteral("://") + authorityOf(address.host, address.port);
            return address;
        }
        if (scheme == IppScheme || scheme == IppsScheme) {
            const qsizetype slash = rest.indexOf(u'/');
            // Only the text before the first '/' is the authority. The rest is the resource, '/'
            // when absent, and the stored name keeps it exactly as typed.
            refuseCredentials(name, sep + 3, slash < 0 ? rest : rest.left(slash));
            const HostPort hp = splitHostPort(name, slash < 0 ? rest : rest.left(slash));
            address.kind = PrinterKind::Ipp;
            address.tls = scheme == IppsScheme;
            address.host = hp.host;
            address.port = hp.port ? hp.port : DefaultIppPort;
            address.path = slash < 0 ? QStringLiteral("/") : rest.mid(slash);
            address.name = scheme + QStringLiteral("://") + rest;
            return address;
        }
        // badName throws, so a name with any other scheme never reaches the device and queue cases
        // below.
        badName(name, QStringLiteral("bentuk yang dikenal: nama antrean CUPS, socket://HOST:PORT, "
                                     "path perangkat /dev/..., ipp://... atau ipps://..."));
    }
    if (name.startsWith(u'/')) {
        address.kind = PrinterKind::Device;
        address.path = name;
        address.name = name;
        return address;
    }
    address.kind = PrinterKind::CupsQueue;
    address.name = name;
    return address;
}

QString normalisedPrinterName(const QString& name) { return parsePrinterName(name).name; }

QString networkPrinterName(const QString& address)
{
    const QString typed = address.trimmed();
    if (typed.isEmpty()) throw TolvaneError(QStringLiteral("Alamat printer jaringan kosong."));
    if (typed.contains(QStringLiteral("://"))) {
        const PrinterAddress parsed = parsePrinterName(typed);
        if (parsed.kind != PrinterKind::Socket && parsed.kind != PrinterKind::Ipp)
            badName(typed, QStringLiteral("printer jaringan ditulis HOST, HOST:PORT atau socket://HOST:PORT"));
        return parsed.name;
    }
    return parsePrinterName(SocketScheme + QStringLiteral("://") + typed).name;
}

namespace {

const QRegularExpression PrinterDevicePath(QStringLiteral(R"(^/dev/(usb/lp|ttyUSB|ttyACM|rfcomm|pts/)\d+$)"));
// Wider than PrinterDevicePath: serial ports and 'tty' followed by a non-digit match with any
// suffix, but /dev/tty1 does not.
const QRegularExpression TerminalDevicePath(QStringLiteral(R"(^/dev/(ttyUSB|ttyACM|rfcomm|pts/|ttyS|tty\D)\S*$)"));

bool isCharacterDevice(const QString& path)
{
    struct stat info{};
    // stat follows symbolic links, so a link to a character device counts; a failed stat gives
    // false.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode);
}

}  // namespace

QString devicePrinterName(const QString& path)
{
    const QString typed = path.trimmed();
    if (typed.isEmpty()) throw TolvaneError(QStringLiteral("Jalur perangkat printer kosong."));
    // A device name matching the printer pattern passes without touching the file system, so
    // /dev/rfcomm0 works before its link is bound. Any other absolute path must be a character
    // device now.
    if (PrinterDevicePath.match(typed).hasMatch() || (typed.startsWith(QLatin1Char('/')) && isCharacterDevice(typed)))
        return typed;
    throw TolvaneError(QStringLiteral("Perangkat \"%1\" bukan printer: tulis jalur perangkat seperti /dev/usb/lp0, "
                                      "/dev/ttyUSB0 atau /dev/rfcomm0.")
                           .arg(visibleText(typed)));
}

bool isTerminalDevicePath(const QString& path) { return TerminalDevicePath.match(path).hasMatch(); }
