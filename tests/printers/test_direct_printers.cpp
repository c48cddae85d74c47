// Printers the program talks to itself: a network receipt printer on
// 127.0.0.1 and a pseudo-terminal standing in for a USB or serial device.
// Both answer DLE EOT with scripted states; what they print is compared
// byte for byte with what was written.
#include "error_of.h"
#include "fake_receipt_printer.h"
#include "hex.h"
#include "printers/host_lookup.h"
#include "printers/print_job.h"
#include "printers/printer_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <termios.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using State = FakeReceiptPrinter::State;
using Link = FakeReceiptPrinter::Link;

// Every byte value, line ends, and the status requests themselves inside
// the data: none of them may be changed, dropped or answered.
QByteArray receipt()
{
    QByteArray bytes = hexBytes("1B 21 00") + "Tes printer Tolvane\r\n";
    for (int i = 0; i < 256; ++i) bytes.append(char(i));
    bytes += hexBytes("10 04 01 0A 0D 0A 11 13 03 04 1D 56 42 00");
    return bytes;
}

PrintRequest requestFor(const QString& printer, StatusReplies replies = StatusReplies::Unknown)
{
    PrintRequest request;
    request.printer = printer;
    request.statusReplies = replies;
    request.timeoutSeconds = 5;
    return request;
}

PrintResult printWhole(const PrintRequest& request, const QByteArray& bytes)
{
    auto job = PrintJob::begin(request);
    // Written in pieces, as the composer writes.
    for (qsizetype at = 0; at < bytes.size(); at += 100) job->write(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(100, bytes.size() - at)));
    return job->end();
}

bool contains(const std::string& text, const QString& part) { return text.find(part.toStdString()) != std::string::npos; }

// Before and after every receipt: what is sent, refused or warned, per state.
TEST(NetworkPrinter, StatusBeforeAndAfterTheReceipt)
{
    struct Case {
        State state;
        const char* error;     // a part of the error; nullptr: printed
        bool known;
        const char* warning;
        int requests;          // status requests sent in all
    };
    const Case cases[] = {
        {State::Ready, nullptr, true, "", 6},
        {State::NearEnd, nullptr, true, "Kertas hampir habis", 6},
        {State::PaperOut, "Kertas habis", true, "", 3},
        {State::CoverOpen, "Tutup printer terbuka", true, "", 3},
        {State::Offline, "Printer offline", true, "", 3},
        // Many cheap printers never answer: the receipt goes out all the same,
        // and the unanswered request ends the asking.
        {State::NeverAnswers, nullptr, false, "", 1},
        {State::WrongBytes, nullptr, false, "", 3},
    };
    for (const Case& c : cases) {
        FakeReceiptPrinter printer(c.state);
        SCOPED_TRACE(FakeReceiptPrinter::replyFor(c.state, 2));
        const std::string error = errorOf([&] {
            const PrintResult sent = printWhole(requestFor(printer.name()), receipt());
            EXPECT_EQ(sent.printer, printer.name());
            EXPECT_EQ(sent.jobId, 0);
            EXPECT_EQ(sent.statusBefore.known, c.known);
            EXPECT_EQ(sent.warning, QString::fromUtf8(c.warning));
        });
        ASSERT_TRUE(printer.waitForConnections(1));
        if (c.error) {
            EXPECT_TRUE(contains(error, "\"" + printer.name() + "\"")) << error;
            EXPECT_TRUE(contains(error, QString::fromUtf8(c.error))) << error;
            EXPECT_TRUE(printer.jobs().empty()) << "a printer that is not ready got the receipt";
        } else {
            EXPECT_EQ(error, "(no error)");
            ASSERT_EQ(printer.jobs().size(), 1u);
            EXPECT_EQ(printer.jobs()[0], receipt());
        }
        EXPECT_EQ(printer.statusRequests(), c.requests);
    }
}

TEST(NetworkPrinter, StatusSettingsDecideWhetherToAskAndWhatSilenceMeans)
{
    {
        // It answered once: a network printer silent through the long wait
        // serves another counter (one switched off takes no connection).
        FakeReceiptPrinter printer(State::NeverAnswers);
        const std::string error = errorOf([&] { PrintJob::begin(requestFor(printer.name(), StatusReplies::Answers)); });
        EXPECT_TRUE(contains(error, "sedang dipakai (mungkin oleh kasir lain)")) << error;
        EXPECT_FALSE(contains(error, "offline")) << error;
        EXPECT_TRUE(contains(error, printer.name())) << error;
    }
    {
        // Turned off: not one request, the bytes exactly as written.
        FakeReceiptPrinter printer(State::PaperOut);
        const PrintResult sent = printWhole(requestFor(printer.name(), StatusReplies::Off), receipt());
        EXPECT_FALSE(sent.statusBefore.known);
        ASSERT_TRUE(printer.waitForConnections(1));
        EXPECT_EQ(printer.statusRequests(), 0);
        EXPECT_EQ(printer.connections(), std::vector<QByteArray>{receipt()});
    }
}

TEST(NetworkPrinter, FailuresWhileTheReceiptGoesOut)
{
    {
        // The paper ran out on the way: the receipt may be cut short.
        FakeReceiptPrinter printer(State::Ready);
        printer.setStateAfterData(State::PaperOut);
        const std::string error = errorOf([&] { printWhole(requestFor(printer.name()), receipt()); });
        EXPECT_TRUE(contains(error, "kertas habis saat mencetak")) << error;
        EXPECT_TRUE(contains(error, "Struk mungkin terpotong")) << error;
        EXPECT_TRUE(contains(error, printer.name())) << error;
    }
    {
        FakeReceiptPrinter printer(State::ClosesMidJob);
        const std::string error = errorOf([&] { printWhole(requestFor(printer.name()), receipt().repeated(2000)); });
        EXPECT_TRUE(contains(error, "\"" + printer.name() + "\"")) << error;
    }
    {
        // Nobody listens at the address.
        QString name;
        {
            FakeReceiptPrinter gone;
            name = gone.name();
        }
        const std::string error = errorOf([&] { PrintJob::begin(requestFor(name)); });
        EXPECT_TRUE(contains(error, "\"" + name + "\"")) << error;
    }
}

// A job dropped before its end sends nothing but its status requests.
TEST(NetworkPrinter, AbortedJobPrintsNothing)
{
    FakeReceiptPrinter printer(State::Ready);
    {
        auto job = PrintJob::begin(requestFor(printer.name()));
        job->write(receipt());
        job->abort();
        EXPECT_FALSE(job->open());
        EXPECT_NE(errorOf([&] { job->end(); }), "(no error)");
    }
    {
        auto job = PrintJob::begin(requestFor(printer.name()));
        job->write(receipt());
    }  // destroyed unfinished
    ASSERT_TRUE(printer.waitForConnections(2));
    EXPECT_TRUE(printer.jobs().empty());
    EXPECT_EQ(printer.statusRequests(), 6);
}

TEST(NetworkPrinter, StatusOnItsOwn)
{
    const std::pair<State, const char*> cases[] = {
        {State::Ready, "Siap"},
        {State::NearEnd, "Kertas hampir habis"},
        {State::PaperOut, "Kertas habis"},
        {State::NeverAnswers, "tidak diketahui"},
    };
    for (const auto& [state, words] : cases) {
        FakeReceiptPrinter printer(state);
        EXPECT_EQ(statusWords(queryPrinterStatus(printer.name(), StatusReplies::Unknown, 5)), QString::fromUtf8(words));
        ASSERT_TRUE(printer.waitForConnections(1));
        EXPECT_TRUE(printer.jobs().empty());
    }
}

// The device path is the pseudo-terminal's slave: a character device that
// must be set raw first, or the terminal would turn 0A into 0D 0A.
TEST(DevicePrinter, PseudoTerminalPrintsExactlyAndIsSetRaw)
{
    FakeReceiptPrinter printer(State::NearEnd, Link::PseudoTerminal);
    const PrintResult sent = printWhole(requestFor(printer.name()), receipt());
    EXPECT_EQ(sent.printer, printer.name());
    EXPECT_TRUE(sent.statusBefore.known);
    EXPECT_EQ(sent.warning, "Kertas hampir habis");
    ASSERT_TRUE(printer.waitForPrinted(receipt().size()));
    EXPECT_EQ(printer.printedSoFar(), receipt());
    EXPECT_EQ(printer.statusRequests(), 6);

    const int fd = ::open(QFile::encodeName(printer.name()).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    ::close(fd);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B9600));
    EXPECT_EQ(::cfgetispeed(&t), speed_t(B9600));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
    EXPECT_EQ(t.c_oflag & OPOST, tcflag_t(0));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | ISTRIP), tcflag_t(0));
}

TEST(DevicePrinter, NotReadyDeviceGetsNothing)
{
    FakeReceiptPrinter printer(State::CoverOpen, Link::PseudoTerminal);
    const std::string error = errorOf([&] { printWhole(requestFor(printer.name()), receipt()); });
    EXPECT_TRUE(contains(error, "Tutup printer terbuka")) << error;
    EXPECT_TRUE(contains(error, "\"" + printer.name() + "\"")) << error;
    EXPECT_FALSE(printer.waitForPrinted(1, 1000));
}

TEST(DevicePrinter, OnlyCharacterDevicesArePrinters)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("lp0");
    QFile(file).open(QIODevice::WriteOnly);
    for (const QString& path : {file, dir.path(), dir.filePath("tidak-ada")}) {
        const std::string error = errorOf([&] { PrintJob::begin(requestFor(path)); });
        EXPECT_TRUE(contains(error, "\"" + path + "\"")) << error;
    }
    EXPECT_EQ(QFile(file).size(), 0) << "a regular file was written to";
    EXPECT_NE(errorOf([&] { selectPrinter(file); }), "(no error)");
}

// The USB printers are the character devices lp* of the folder; the serial
// and Bluetooth ones its ttyUSB*, ttyACM* and rfcomm*.
TEST(DevicePrinter, UsbAndSerialPrinterLists)
{
    FakeReceiptPrinter device(State::Ready, Link::PseudoTerminal);
    QTemporaryDir dir;
    for (const char* name : {"lp0", "ttyUSB0", "ttyACM1", "rfcomm0", "ttyS0"}) QFile::link(device.name(), dir.filePath(name));
    QFile(dir.filePath("lp1")).open(QIODevice::WriteOnly);      // not a device
    QFile(dir.filePath("ttyUSB1")).open(QIODevice::WriteOnly);  // not a device
    const auto usb = listUsbPrinters(dir.path());
    ASSERT_EQ(usb.size(), 1u);
    EXPECT_EQ(usb[0].name, dir.filePath("lp0"));
    EXPECT_EQ(usb[0].kind, PrinterKind::Device);
    EXPECT_EQ(usb[0].description, "Printer USB");
    EXPECT_TRUE(listUsbPrinters(dir.filePath("tidak-ada")).empty());

    QStringList serial;
    for (const PrinterListing& p : listSerialPrinters(dir.path())) {
        EXPECT_EQ(p.kind, PrinterKind::Device);
        serial << QFileInfo(p.name).fileName() + ": " + p.description;
    }
    EXPECT_EQ(serial, (QStringList{"rfcomm0: Printer Bluetooth", "ttyACM1: Printer serial USB", "ttyUSB0: Printer serial USB"}));
}

// A printer's name that was not found says why in the cashier's words,
// whatever the name server or the C library answered.
TEST(NameLookup, EveryFailureIsSaidInIndonesian)
{
    const struct {
        int code;
        int systemError;
        const char* words;
    } cases[] = {
        {EAI_NONAME, 0, "nama tidak dikenal"},
        {EAI_NODATA, 0, "nama tidak dikenal"},
        {EAI_AGAIN, 0, "server nama tidak menjawab"},
        {EAI_FAIL, 0, "server nama gagal"},
        {EAI_SERVICE, 0, "nomor port tidak dapat dipakai"},
        {EAI_MEMORY, 0, "memori tidak cukup"},
        {EAI_SYSTEM, EACCES, "Izin ditolak"},
        {EAI_SYSTEM, ECONNREFUSED, "Koneksi ditolak"},
        {EAI_OVERFLOW, 0, "kesalahan pencarian nama nomor -12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::gai_strerror(c.code));
        const QString said = nameLookupReason(c.code, c.systemError);
        EXPECT_EQ(said.toStdString(), c.words);
        for (const char* english : {"name", "Name", "address", "failure", "error", "Unknown", "not", "System"})
            EXPECT_FALSE(said.contains(QLatin1String(english))) << said.toStdString();
    }
}

}  // namespace
