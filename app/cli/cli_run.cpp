#include "cli_commands.h"
#include "text_file.h"
#include "tolvane_error.h"

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <map>
#include <ostream>

namespace {

const char* const Usage =
    "Pemakaian: tolvane-cli PERINTAH [OPSI...]\n"
    "\n"
    "Perintah:\n"
    "  image FILE [-o OUT]            byte ESC/POS sebuah gambar\n"
    "  job DOKUMEN.zqk [-o OUT] [opsi cetak]\n"
    "                                 byte cetak sebuah dokumen struk\n"
    "  print DOKUMEN.zqk [--printer NAMA] [opsi cetak]\n"
    "                                 cetak dokumen sebagai satu job RAW\n"
    "  preview DOKUMEN.zqk -o OUT.png [--width 384|576] [opsi cetak]\n"
    "  preview --raw FILE.bin -o OUT.png [--width 384|576 | --paper 58|80]\n"
    "                                 gambar pratinjau kertas struk\n"
    "  check DOKUMEN.zqk [opsi cetak]\n"
    "                                 peringatan sebelum mencetak, satu per baris\n"
    "                                 (\"panel N, baris M: ...\"); keluar 0 tanpa\n"
    "                                 peringatan, 4 bila ada, 1 bila gagal\n"
    "\n"
    "Opsi cetak: --panels DAFTAR (mis. 4,6-9 atau none), --extra,\n"
    "            --with-logo | --logo FILE, --small-font,\n"
    "            --printer NAMA (tanpa opsi ini: baris 19 param.cfg),\n"
    "            dan pengganti pengaturan printer itu:\n"
    "            --paper 58|80 (--width 384|576 pada preview),\n"
    "            --code-page utf8|437|858|1252, --qr-as-image\n";

}  // namespace

int runCli(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    using Command = std::function<int(const CliArgs&, std::ostream&, std::ostream&)>;
    static const std::map<std::string, Command> commands = {
        {"image", cliImage}, {"job", cliJob}, {"print", cliPrint}, {"preview", cliPreview}, {"check", cliCheck}};

    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        (args.empty() ? err : out) << Usage;
        return args.empty() ? 1 : 0;
    }
    const auto command = commands.find(args[0]);
    if (command == commands.end()) {
        err << "tolvane-cli: perintah tidak dikenal: " << args[0] << "\n";
        return 1;
    }
    try {
        return command->second(CliArgs(args.begin() + 1, args.end()), out, err);
    } catch (const TolvaneError& e) {
        err << "tolvane-cli: " << e.message().toStdString() << "\n";
    } catch (const std::exception& e) {
        err << "tolvane-cli: " << e.what() << "\n";
    }
    return 1;
}

void writeOutputFile(const std::string& path, const std::string& bytes)
{
    writeWholeFile(QString::fromStdString(path), QByteArray::fromStdString(bytes));
}
