/*
 * Dispatches tolvane-cli. runCli answers --help and --version itself, finds the subcommand named
 * by the first argument in a static table, and runs it with the remaining arguments. The same
 * table builds the full usage text and, through formsOf, the short forms appended to a usage
 * error. Exceptions from a subcommand become one line on err with an exit code: a CliUsageError
 * gives 2, the other caught failures give 1. writeOutputFile and writeStandardOutput are how a
 * subcommand delivers its bytes: existing devices and FIFOs are written in place, and other files
 * are replaced whole.
 */
#include "cli_commands.h"
#include "exit_codes.h"
#include "system_reason.h"
#include "documents/printer_settings.h"
#include "documents/text_file.h"
#include "escpos/code_page.h"
#include "escpos/paper.h"
#include "version.h"
#include "outside_name.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string_view>
#include <ostream>
#include <unistd.h>

namespace {

struct Subcommand {
    const char* name;
    // Each string becomes its own usage line. An empty string stands for the bare name, as
    // "printers" has.
    std::vector<std::string> forms;  // the arguments after the name, one line per form
    const char* summary;
    std::function<int(const CliArgs&, std::ostream&, std::ostream&)> run;
};

// The values of an option in a usage line: "58|80".
std::string alternatives(const QStringList& values) { return values.join(u'|').toStdString(); }
std::string paperMillimetres() { return alternatives(paperMillimetreNames()); }
std::string paperWidths() { return alternatives(paperDotNames()); }

// Every subcommand, in the order the usage lists them.
const std::vector<Subcommand>& subcommands()
{
    // The table is built once, on the first call, so the paper and width lists inside the preview
    // forms are computed only once.
    static const std::vector<Subcommand> table = {
        {"image", {"FILE [-o OUT]"}, "byte ESC/POS sebuah gambar", cliImage},
        {"job", {"DOKUMEN.zqk [-o OUT] [opsi cetak]"}, "byte cetak sebuah dokumen struk", cliJob},
        {"print", {"DOKUMEN.zqk [--printer NAMA] [--wait[=DETIK]] [opsi cetak]"},
         "cetak dokumen; --wait menunggu sampai antrean selesai", cliPrint},
        {"status", {"[--printer NAMA]"}, "keadaan printer dalam satu baris", cliStatus},
        {"drawer", {"[--printer NAMA]"}, "buka laci uang; baris yang sama dengan baris status", cliDrawer},
        {"printers", {""}, "daftar printer: NAMA<TAB>keterangan", cliPrinters},
        {"preview",
         {"DOKUMEN.zqk -o OUT.png [--width " + paperWidths() + "] [opsi cetak]",
          "--raw FILE.bin -o OUT.png [--width " + paperWidths() + " | --paper " + paperMillimetres() + "]"},
         "gambar pratinjau kertas struk",
         cliPreview},
        {"check", {"DOKUMEN.zqk [opsi cetak]"},
         "peringatan sebelum cetak, satu per baris; keluar 4 bila ada peringatan", cliCheck},
        {"journal", {"[--shared] [--limit N]", "show ENTRI|--no NOMOR -o OUT"},
         "riwayat cetak, terbaru dulu: entri, waktu, nomor struk, printer, hasil, byte; --shared: riwayat bersama "
         "semua kasir, dengan nama kasir di depan; show: byte struk tersimpan",
         cliJournal},
        {"reprint", {"ENTRI|--no NOMOR [--printer NAMA] [--no-copy-mark]"},
         "cetak ulang struk dari riwayat, byte yang sama, dengan tanda SALINAN", cliReprint},
    };
    return table;
}

const char* const Program = "tolvane-cli";

// "name form", or the bare name for a subcommand without arguments.
std::string invocation(const Subcommand& command, const std::string& form)
{
    // Example: printers with form "" gives "printers", and status with "[--printer NAMA]" gives
    // "status [--printer NAMA]".
    return form.empty() ? std::string(command.name) : std::string(command.name) + " " + form;
}

std::string usage()
{
    std::string text = std::string("Pemakaian: ") + Program + " PERINTAH [OPSI...]\n" + "           " + Program +
                       " --help | --version\n\nPerintah:\n";
    // Each form gets its own indented line, and the summary follows once on a deeper indent.
    for (const Subcommand& command : subcommands()) {
        for (const std::string& form : command.forms) text += "  " + invocation(command, form) + "\n";
        text += std::string("      ") + command.summary + "\n";
    }
    text +=
        "\n"
        "Opsi cetak: --panels DAFTAR (mis. 4,6-9 atau none), --extra,\n"
        "            --with-logo | --logo FILE, --small-font,\n"
        "            --printer NAMA (tanpa opsi ini: baris 19 param.cfg) dan\n"
        "            pengganti pengaturan printer itu: --paper " + paperMillimetres() + " (pada\n"
        "            preview juga --width " + paperWidths() + "), --code-page " + alternatives(codePageNames()) + ",\n"
        "            --qr-as-image; --now YYYY-MM-DDTHH:MM: waktu [TANGGAL] dan [JAM]\n"
        "NAMA printer: antrean CUPS, socket://HOST[:PORT], /dev/usb/lp0, ipp://HOST/...\n"
        "OUT: file biasa diganti utuh; FIFO atau perangkat (mis. /dev/usb/lp0)\n"
        "     ditulis langsung.\n"
        "\n"
        "Kode keluar:\n"
        "  0  berhasil\n"
        "  1  gagal\n"
        "  2  argumen salah\n"
        "  3  status printer tidak diketahui: tidak ada jawaban (status)\n"
        "  4  pemeriksaan menemukan peringatan (check)\n"
        "  5  struk mungkin terpotong atau sudah tercetak sebagian (print);\n"
        "     periksa printer sebelum mencetak ulang\n";
    return text;
}

// The forms of one subcommand on one line, for the end of a usage error.
std::string formsOf(const Subcommand& command)
{
    std::string text;
    for (const std::string& form : command.forms)
        text += (text.empty() ? "" : " atau ") + std::string(Program) + " " + invocation(command, form);
    return text;
}

// A message is one line of readable text: control bytes and bytes that are
// not UTF-8 are shown as \xNN.
int fail(std::ostream& err, const QString& message, int code)
{
    // Returning CODE lets a caller write "return fail(...)". The program prefix is added here, so
    // messages must not carry it themselves.
    err << Program << ": " << visibleText(message).toStdString() << "\n";
    return code;
}

}  // namespace

QString oneOf(const QStringList& values)
{
    // Example: {"58","80"} gives "58 atau 80", and {"a","b","c"} gives "a, b atau c". A single
    // value comes back as it is, and an empty list gives an empty string.
    if (values.size() < 2) return values.join(QString());
    return values.first(values.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" atau ") + values.last();
}

int runCli(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    // With no arguments, the usage goes to err and the exit code is 2. An explicit help request
    // instead puts it on out with 0.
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
        // An unknown first argument is called an option when it starts with '-' and a command
        // otherwise. The bytes pass through nameFromBytes before they are shown.
        const char* what = first.starts_with('-') ? "opsi tidak dikenal: " : "perintah tidak dikenal: ";
        return fail(err, what + nameFromBytes(first) + " (lihat " + Program + " --help)", exit_code::Usage);
    }

    const CliArgs rest(args.begin() + 1, args.end());
    // Only --help or -h right after a subcommand counts here, and it prints the full usage, not
    // just that subcommand's forms.
    if (!rest.empty() && (rest[0] == "--help" || rest[0] == "-h")) {
        out << usage();
        return exit_code::Success;
    }
    try {
        // Said once per run, before the command: its settings are the defaults.
        if (const QString notice = settingsFileNotice(); !notice.isEmpty()) fail(err, notice, 0);
        return command->run(rest, out, err);
    } catch (const CliUsageError& e) {
        // Example: an unknown option to status ends with " (pemakaian: tolvane-cli status
        // [--printer NAMA])".
        return fail(err, e.message() + " (pemakaian: " + QString::fromStdString(formsOf(*command)) + ")", exit_code::Usage);
    } catch (const TolvaneError& e) {
        return fail(err, e.message(), exit_code::Failure);
    } catch (const std::bad_alloc& e) {
        return fail(err, outOfMemoryMessage(e), exit_code::Failure);
    } catch (const std::exception& e) {
        // what() is treated as raw bytes, so it passes through nameFromBytes like any other name
        // from outside.
        return fail(err, nameFromBytes(e.what()), exit_code::Failure);
    }
}

namespace {

// Devices and FIFOs cannot be replaced by a rename without destroying them;
// they are opened as they are (a FIFO waits for its reader) and written.
bool isExistingSpecialFile(const QString& path)
{
    const FileFacts facts = fileFacts(path);
    // A missing path gives false, so writeWholeFile creates the file. A device, a FIFO or any
    // other non-regular, non-folder entry is written in place.
    return facts.exists && !facts.regular && !facts.folder;
}

void writeIntoSpecialFile(const QString& path, const QByteArray& bytes)
{
    // Neither O_CREAT nor O_TRUNC is set: only an existing entry is opened. O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal.
    const int fd = openName(path, O_WRONLY | O_NOCTTY);
    QString failure = fd < 0 ? systemReason(errno) : writeFully(fd, bytes);
    // close runs whenever open succeeded. A close error is reported only when the write itself did
    // not fail, so the first failure is the one shown.
    if (fd >= 0 && ::close(fd) != 0 && failure.isEmpty()) failure = systemReason(errno);
    if (!failure.isEmpty())
        throw TolvaneError(QStringLiteral("File \"%1\" tidak dapat ditulis: %2").arg(fullName(path), failure));
}

}  // namespace

void writeOutputFile(const QString& path, const QByteArray& bytes)
{
    if (isExistingSpecialFile(path))
        writeIntoSpecialFile(path, bytes);
    else
        writeWholeFile(path, bytes);
}

void writeStandardOutput(std::ostream& out, const QByteArray& bytes)
{
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // The stream state is checked once, after both the write and the flush, so a failure of either
    // throws.
    out.flush();
    if (!out) throw TolvaneError(QStringLiteral("Tidak dapat menulis ke keluaran standar."));
}
