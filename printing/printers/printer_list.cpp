/*
 * Builds the printer listings from three sources: the CUPS scheduler through libcups, lp* USB
 * character devices with their IEEE 1284 IDs, and serial and Bluetooth terminal devices.
 * listCupsQueues swallows scheduler failures, so the device parts still list without CUPS. The
 * run's selected printer lives in one function-local static, shared by currentPrinter,
 * selectPrinter, setCurrentPrinter and clearPrinterSelection. selectPrinter checks a name before
 * storing its normalised form, while setCurrentPrinter stores a name unchecked.
 */
#include "printers/printer_list.h"

#include "printers/ipp_link.h"
#include "tolvane_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The USB printer class driver's request for the IEEE 1284 device ID.
#define TOLVANE_LPIOC_GET_DEVICE_ID(len) _IOC(_IOC_READ, 'P', 1, len)

// The make-and-model CUPS reports for a queue without a driver; both the listing and hasPageDriver
// compare against it.
const QString LocalRawPrinter = QStringLiteral("Local Raw Printer");

QString& selected()
{
    // Empty means nothing selected, so currentPrinter falls back to the CUPS default queue.
    static QString name;
    return name;
}

// The scheduler itself, for the calls that name no queue.
PrinterAddress scheduler() { return {PrinterKind::CupsQueue, QStringLiteral("CUPS"), {}, 0, {}, false}; }

QByteArray deviceIdByIoctl(const QString& path)
{
    // Opened read-only and non-blocking, and closed right after the one ioctl.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    char id[1024] = {};
    const bool ok = ::ioctl(fd, TOLVANE_LPIOC_GET_DEVICE_ID(sizeof id), id) == 0;
    ::close(fd);
    // On success the whole zero-filled 1024-byte buffer is returned and modelFromDeviceId cuts it
    // at the first 00; any failure gives empty, which sends listUsbPrinters on to sysfs.
    return ok ? QByteArray(id, sizeof id) : QByteArray();
}

// The paper of the queue at URI on the scheduler HTTP when it prints pages;
// empty for a receipt printer, and for a queue that cannot be asked now.
QString pagePaperOf(IppConnection& http, const QByteArray& uri)
{
    if (uri.isEmpty()) return {};
    try {
        const QueueAttributes queue = queueAttributes(http, uri);
        return isPagePrinter(queue) ? pagePaperName(queue.mediaDefault) : QString();
    } catch (const TolvaneError&) {
        return {};
    }
}

QByteArray deviceIdFromSysfs(const QString& deviceName)
{
    // For device lp0 this reads /sys/class/usbmisc/lp0/device/ieee1284_id.
    QFile file(QStringLiteral("/sys/class/usbmisc/%1/device/ieee1284_id").arg(deviceName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

std::vector<PrinterListing> listCupsQueues(double timeoutSeconds)
{
    std::vector<PrinterListing> queues;
    try {
        const CupsLibrary& cups = cupsLibrary();
        IppConnection http(scheduler(), timeoutSeconds);
        cups_dest_t* dests = nullptr;
        // libcups allocates the dests array; it is released by cupsFreeDests after the loop.
        const int count = cups.cupsGetDests2(http.get(), &dests);
        for (int i = 0; i < count; ++i) {
            const cups_dest_t& dest = dests[i];
            if (dest.instance) continue;  // instances share their printer's queue
            PrinterListing queue;
            queue.name = QString::fromUtf8(dest.name);
            queue.kind = PrinterKind::CupsQueue;
            queue.isDefault = dest.is_default;
            const auto option = [&](const char* name) {
                return QString::fromUtf8(cups.cupsGetOption(name, dest.num_options, dest.options));
            };
            queue.pagePaper = pagePaperOf(http, option("printer-uri-supported").toUtf8());
            QString detail = option("printer-info");
            // A description that is empty or only repeats the queue name gives way to the make and
            // model.
            if (detail.isEmpty() || detail == queue.name) detail = option("printer-make-and-model");
            if (detail == LocalRawPrinter) detail = QStringLiteral("tanpa driver (RAW)");  // CUPS' own English words
            queue.description = QStringLiteral("Antrean CUPS");
            if (!detail.isEmpty()) queue.description += QStringLiteral(": ") + detail;
            if (queue.isDefault) queue.description += QStringLiteral(" (bawaan)");
            if (!queue.pagePaper.isEmpty())
                queue.description +=
                    QStringLiteral(", kertas %1 — %2").arg(queue.pagePaper, QString::fromUtf8(PagePrinterMark));
            // A default queue goes to the front, which defaultCupsQueue relies on.
            if (queue.isDefault)
                queues.insert(queues.begin(), queue);
            else
                queues.push_back(queue);
        }
        cups.cupsFreeDests(count, dests);
    } catch (const TolvaneError&) {
        // No scheduler, or no libcups: no queues.
    }
    return queues;
}

QString pagePrinterWords(const QString& printer, const QString& paper)
{
    return QStringLiteral("Printer \"%1\" adalah printer halaman (kertas %2), bukan printer struk").arg(printer, paper);
}

QString defaultCupsQueue(double timeoutSeconds)
{
    const auto queues = listCupsQueues(timeoutSeconds);
    // Empty when the list is empty or its first queue is not the default.
    return !queues.empty() && queues.front().isDefault ? queues.front().name : QString();
}

QString modelFromDeviceId(const QByteArray& deviceId)
{
    QByteArray id = deviceId;
    // The ioctl puts the length in front, big-endian, before the text.
    if (id.size() >= 2 && (uchar(id[0]) < 0x20 || uchar(id[1]) < 0x20)) id = id.mid(2);
    // Drops the zero fill after the ID that the ioctl buffer carries.
    const qsizetype nul = id.indexOf('\0');
    if (nul >= 0) id.truncate(nul);
    QString maker, model;
    for (const QByteArray& field : id.split(';')) {
        const qsizetype colon = field.indexOf(':');
        if (colon < 0) continue;
        // Trimmed and upper-cased, so "mfg " and "MFG" are the same key.
        const QByteArray key = field.left(colon).trimmed().toUpper();
        const QString value = QString::fromUtf8(field.mid(colon + 1)).trimmed();
        if (key == "MFG" || key == "MANUFACTURER") maker = value;
        if (key == "MDL" || key == "MODEL") model = value;
    }
    // "EPSON" with model "EPSON TM-T20II" drops the maker, giving "EPSON TM-T20II" rather than the
    // maker twice.
    if (!maker.isEmpty() && model.startsWith(maker, Qt::CaseInsensitive)) maker.clear();
    // The "." filter drops empty parts, so a model alone gives "TM-T20II" with no leading space.
    return QStringList{maker, model}.filter(QRegularExpression(QStringLiteral("."))).join(u' ');
}

namespace {

// The character devices in FOLDER whose names match PATTERNS, by name.
QStringList characterDevices(const QString& folder, const QStringList& patterns)
{
    QStringList paths;
    const QDir dir(folder);
    // QDir::System is what lists device nodes; stat then keeps only character devices, following
    // symlinks.
    for (const QString& name : dir.entryList(patterns, QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = dir.absoluteFilePath(name);
        struct stat info{};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode)) paths << path;
    }
    return paths;
}

}  // namespace

std::vector<PrinterListing> listSerialPrinters(const QString& folder)
{
    std::vector<PrinterListing> printers;
    for (const QString& path : characterDevices(folder, {QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*"),
                                                         QStringLiteral("rfcomm*")})) {
        const bool bluetooth = QFileInfo(path).fileName().startsWith(QLatin1String("rfcomm"));
        printers.push_back({path, bluetooth ? QStringLiteral("Printer Bluetooth") : QStringLiteral("Printer serial USB"),
                            PrinterKind::Device, false});
    }
    return printers;
}

std::vector<PrinterListing> listUsbPrinters(const QString& folder)
{
    std::vector<PrinterListing> printers;
    for (const QString& path : characterDevices(folder, {QStringLiteral("lp*")})) {
        const QString name = QFileInfo(path).fileName();
        // The ioctl ID first, the sysfs file only when that yields no maker or model.
        QString model = modelFromDeviceId(deviceIdByIoctl(path));
        if (model.isEmpty()) model = modelFromDeviceId(deviceIdFromSysfs(name));
        PrinterListing printer;
        printer.name = path;
        printer.kind = PrinterKind::Device;
        printer.description = model.isEmpty() ? QStringLiteral("Printer USB") : QStringLiteral("Printer USB: ") + model;
        printers.push_back(printer);
    }
    return printers;
}

std::vector<PrinterListing> listPrinters(double timeoutSeconds)
{
    std::vector<PrinterListing> printers = listCupsQueues(timeoutSeconds);
    for (PrinterListing& usb : listUsbPrinters()) printers.push_back(std::move(usb));
    for (PrinterListing& serial : listSerialPrinters()) printers.push_back(std::move(serial));
    return printers;
}

bool hasPageDriver(const QString& printer, double timeoutSeconds)
{
    const PrinterAddress address = parsePrinterName(printer);
    // Only a CUPS queue can carry a driver; every other kind answers false without any call.
    if (address.kind != PrinterKind::CupsQueue) return false;
    IppConnection http(address, timeoutSeconds);
    // queueAttributes throws for a queue the scheduler does not know, and that error reaches the
    // caller.
    const QString model = queueAttributes(http).makeAndModel;
    return !model.isEmpty() && model != LocalRawPrinter;
}

// With nothing selected, each call asks the scheduler again.
QString currentPrinter() { return selected().isEmpty() ? defaultCupsQueue() : selected(); }

void selectPrinter(const QString& name, double timeoutSeconds)
{
    const PrinterAddress address = parsePrinterName(name);
    if (address.kind == PrinterKind::CupsQueue) {
        IppConnection http(address, timeoutSeconds);
        queueAttributes(http);  // throws for a queue the scheduler does not know
    } else if (address.kind == PrinterKind::Device) {
        struct stat info{};
        // The path must exist and be a character device; sockets and IPP printers are checked only
        // by parsePrinterName.
        if (::stat(QFile::encodeName(address.path).constData(), &info) != 0 || !S_ISCHR(info.st_mode))
            throw TolvaneError(QStringLiteral("Printer \"%1\" bukan perangkat karakter yang ada.").arg(name));
    }
    // Stores the normalised name, not the form the caller gave.
    selected() = address.name;
}

// Neither parsed nor checked: the name is stored as given.
void setCurrentPrinter(const QString& name) { selected() = name; }

void clearPrinterSelection() { selected().clear(); }
