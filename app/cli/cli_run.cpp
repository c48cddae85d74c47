#include "cli_commands.h"
#include "exit_codes.h"
#include "system_reason.h"
#include "documents/text_file.h"
#include "version.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Subcommand {
    const char* name;
    std::vector<const char*> forms;  // the arguments after the name, one line per form
    const char* summary;
    std::function<int(const CliArgs&, std::ostream&, std::ostream&)> run;
};

// Every subcommand, in the order the usage lists them.
const std::vector<Subcommand>& subcommands()
{
    static const std::vector<Subcommand> table = {
        {"image", {"FILE [-o OUT]"}, "byte ESC/POS sebuah gambar", cliImage},
        {"job", {"DOKUMEN.zqk [-o OUT] [opsi cetak]"}, "byte cetak sebuah dokumen struk", cliJob},
        {"print", {"DOKUMEN.zqk [--printer NAMA] [--wait[=DETIK]] [opsi cetak]"},
         "cetak dokumen; --wait menunggu sampai tercetak", cliPrint},
        {"status", {"[--printer NAMA]"}, "keadaan printer dalam satu baris", cliStatus},
        {"drawer", {"[--printer NAMA]"}, "buka laci uang; baris yang sama dengan baris status", cliDrawer},
        {"printers", {""}, "daftar printer: NAMA<TAB>keterangan", cliPrinters},
        {"preview",
         {"DOKUMEN.zqk -o OUT.png [--width 384|576] [opsi cetak]", "--raw FILE.bin -o OUT.png [--width 384|576 | --paper 58|80]"},
         "gambar pratinjau kertas struk",
         cliPreview},
        {"check", {"DOKUMEN.zqk [opsi cetak]"},
         "peringatan sebelum cetak, satu per baris; keluar 4 bila ada peringatan", cliCheck},
    };
    return table;
}

const char* const Program = "tolvane-cli";

// "name form", or the bare name for a subcommand without arguments.
std::string invocation(const Subcommand& command, const char* form)
{
    return *form ? std::string(command.name) + " " + form : std::string(command.name);
}

std::string usage()
{
    std::string text = std::string("Pemakaian: ") + Program + " PERINTAH [OPSI...]\n" + "           " + Program +
                       " --help | --version\n\nPerintah:\n";
    for (const Subcommand& command : subcommands()) {
        for (const char* form : command.forms) text += "  " + invocation(command, form) + "\n";
        text += std::string("      ") + command.summary + "\n";
    }
    text +=
        "\n"
        "Opsi cetak: --panels DAFTAR (mis. 4,6-9 atau none), --extra,\n"
        "            --with-logo | --logo FILE, --small-font,\n"
        "            --printer NAMA (tanpa opsi ini: baris 19 param.cfg) dan\n"
        "            pengganti pengaturan printer itu: --paper 58|80 (pada\n"
        "            preview juga --width 384|576), --code-page utf8|437|858|1252,\n"
        "            --qr-as-image; --now YYYY-MM-DDTHH:MM: waktu [TANGGAL] dan [JAM]\n"
        "NAMA printer: antrean CUPS, socket://HOST[:PORT], /dev/usb/lp0, ipp://HOST/...\n"
        "OUT: file biasa diganti utuh; FIFO atau perangkat (mis. /dev/usb/lp0)\n"
        "     ditulis langsung.\n"
        "\n"
        "Kode keluar:\n"
        "  0  berhasil\n"
        "  1  gagal\n"
        "  2  argumen salah\n"
        "  3  status printer tidak diketahui (status)\n"
        "  4  pemeriksaan menemukan peringatan (check)\n";
    return text;
}

// The forms of one subcommand on one line, for the end of a usage error.
std::string formsOf(const Subcommand& command)
{
    std::string text;
    for (const char* form : command.forms)
        text += (text.empty() ? "" : " atau ") + std::string(Program) + " " + invocation(command, form);
    return text;
}

// A message is one line even when a file name holds a line break.
std::string oneLine(std::string text)
{
    std::string result;
    for (char c : text) {
        if (c == '\n') result += "\\n";
        else if (c == '\r') result += "\\r";
        else result += c;
    }
    return result;
}

int fail(std::ostream& err, const std::string& message, int code)
{
    err << Program << ": " << oneLine(message) << "\n";
    return code;
}

}  // namespace

int runCli(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        err << usage();
        return exit_code::Usage;
    }
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || first == "help") {
        out << usage();
        return exit_code::Success;
    }
    if (first == "--version") {
        out << "Tolvane " << TolvaneVersion << "\n";
        return exit_code::Success;
    }
    const auto& table = subcommands();
    const auto command = std::find_if(table.begin(), table.end(), [&](const Subcommand& c) { return first == c.name; });
    if (command == table.end()) {
        const char* what = first.starts_with('-') ? "opsi tidak dikenal: " : "perintah tidak dikenal: ";
        return fail(err, what + first + " (lihat " + Program + " --help)", exit_code::Usage);
    }

    const CliArgs rest(args.begin() + 1, args.end());
    if (!rest.empty() && (rest[0] == "--help" || rest[0] == "-h")) {
        out << usage();
        return exit_code::Success;
    }
    try {
        return command->run(rest, out, err);
    } catch (const CliUsageError& e) {
        return fail(err, e.message().toStdString() + " (pemakaian: " + formsOf(*command) + ")", exit_code::Usage);
    } catch (const TolvaneError& e) {
        return fail(err, e.message().toStdString(), exit_code::Failure);
    } catch (const std::exception& e) {
        return fail(err, e.what(), exit_code::Failure);
    }
}

namespace {

// Devices and FIFOs cannot be replaced by a rename without destroying them;
// they are opened as they are (a FIFO waits for its reader) and written.
bool isExistingSpecialFile(const QByteArray& path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

void writeIntoSpecialFile(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    QString failure = fd < 0 ? systemReason(errno) : writeFully(fd, bytes);
    if (fd >= 0 && ::close(fd) != 0 && failure.isEmpty()) failure = systemReason(errno);
    if (!failure.isEmpty())
        throw TolvaneError(QStringLiteral("File \"%1\" tidak dapat ditulis: %2").arg(fullName(path), failure));
}

}  // namespace

void writeOutputFile(const std::string& path, const std::string& bytes)
{
    const QString name = QFile::decodeName(path.c_str());
    const QByteArray content = QByteArray::fromStdString(bytes);
    if (isExistingSpecialFile(QByteArray::fromStdString(path)))
        writeIntoSpecialFile(name, content);
    else
        writeWholeFile(name, content);
}

void writeStandardOutput(std::ostream& out, const std::string& bytes)
{
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.flush();
    if (!out) throw TolvaneError(QStringLiteral("Tidak dapat menulis ke keluaran standar."));
}
