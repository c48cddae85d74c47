// tolvane-cli preview: the paper a receipt comes out on, as a PNG picture.
#include "cli_commands.h"
#include "cli_job.h"
#include "cli_preview.h"
#include "exit_codes.h"
#include "preview/escpos_renderer.h"
#include "documents/param_file.h"
#include "escpos/receipt.h"
#include "system_reason.h"
#include "tolvane_error.h"
#include "outside_name.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <ostream>

namespace {

// Larger raw streams are refused rather than read whole.
constexpr qint64 MaxRawStreamBytes = qint64(64) * 1024 * 1024;

// The paper of "--width 384" or "--width 576", as paperFromName reads "--paper 58".
std::optional<int> widthFromName(const std::string& dots)
{
    // Matches the text against each paper's width in dots, so "384" is accepted but "58" is not.
    for (const Paper& paper : Papers)
        if (dots == std::to_string(paper.dots)) return paper.dots;
    return std::nullopt;
}

}  // namespace

// Splits out preview's own options and passes every other argument, in order, through jobArgs to
// parseJobOptions.
PreviewArgs parsePreviewArgs(const CliArgs& args)
{
    PreviewArgs parsed;
    bool seenRaw = false, seenOutput = false, seenWidth = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // All four preview options take a value; any other argument, a value included, is passed
        // on untouched.
        if (arg != "-o" && arg != "--raw" && arg != "--width" && arg != "--paper") {
            parsed.jobArgs.push_back(arg);
            continue;
        }
        const QString option = nameFromBytes(arg);
        if (i + 1 >= args.size()) throw CliUsageError(QStringLiteral("Opsi %1 memerlukan nilai").arg(option));
        // --width and --paper share one flag, so any second use of either one, mixed or not, gets
        // the message below.
        bool& seen = arg == "-o" ? seenOutput : arg == "--raw" ? seenRaw : seenWidth;
        if (seen && seenWidth && (arg == "--width" || arg == "--paper"))
            throw CliUsageError(QStringLiteral("Opsi --width dan --paper hanya boleh diberikan sekali, salah satu"));
        if (seen) throw CliUsageError(QStringLiteral("Opsi %1 diberikan lebih dari sekali").arg(option));
        seen = true;
        const std::string& value = args[++i];
        if (arg == "-o") parsed.output = nameFromBytes(value);
        else if (arg == "--raw") parsed.raw = nameFromBytes(value);
        else if (arg == "--paper") {
            // --paper 58 is stored as the dots of that paper, the same unit --width takes.
            parsed.width = paperFromName(value);
            if (!parsed.width)
                throw CliUsageError(QStringLiteral("Opsi --paper: kertas \"%1\" tidak sah (%2)")
                                        .arg(nameFromBytes(value), oneOf(paperMillimetreNames())));
        } else if (const auto width = widthFromName(value)) {
            parsed.width = *width;
        } else {
            throw CliUsageError(QStringLiteral("Opsi --width: lebar \"%1\" tidak sah (%2)")
                                    .arg(nameFromBytes(value), oneOf(paperDotNames())));
        }
    }
    // Any argument without a leading dash counts, including the value of an option such as
    // --printer; parseJobOptions still requires the document later.
    const bool hasDocument = std::any_of(parsed.jobArgs.begin(), parsed.jobArgs.end(),
                                         [](const std::string& arg) { return !arg.empty() && arg[0] != '-'; });
    if (!seenRaw && !hasDocument)
        throw CliUsageError(QStringLiteral("Perintah preview memerlukan DOKUMEN.zqk atau --raw FILE.bin"));
    if (parsed.output.isEmpty()) throw CliUsageError(QStringLiteral("Perintah preview memerlukan -o OUT.png"));
    // --raw cannot be combined with any job argument; the first one is named in the error.
    if (seenRaw && !parsed.jobArgs.empty())
        throw CliUsageError(QStringLiteral("Opsi --raw tidak dapat digabung dengan dokumen atau opsi cetak: %1")
                               .arg(nameFromBytes(parsed.jobArgs.front())));
    return parsed;
}

namespace {

QByteArray readRawStream(const QString& path)
{
    // A missing file and a file that is not regular give the same not-found message.
    if (!fileFacts(path).regular)
        throw TolvaneError(QStringLiteral("File \"%1\" tidak ditemukan").arg(fullName(path)));
    QFile file;
    if (const int error = openForReading(file, path))
        throw TolvaneError(QStringLiteral("Tidak dapat membaca file \"%1\": %2").arg(fullName(path), systemReason(error)));
    // The size is checked after opening and before reading, so a stream over 64 MB is never
    // loaded.
    if (file.size() > MaxRawStreamBytes)
        throw TolvaneError(QStringLiteral("File \"%1\" terlalu besar untuk pratinjau (lebih dari %2 MB)")
                               .arg(fullName(path))
                               .arg(MaxRawStreamBytes / (1024 * 1024)));
    return file.readAll();
}

QByteArray png(const QImage& image)
{
    QByteArray data = paperPng(image);
    // An empty result from paperPng is treated as a failed encoding.
    if (data.isEmpty()) throw TolvaneError(QStringLiteral("Gambar pratinjau tidak dapat dibuat sebagai PNG"));
    return data;
}

}  // namespace

int cliPreview(const CliArgs& args, std::ostream&, std::ostream& err)
{
    const PreviewArgs parsed = parsePreviewArgs(args);
    // The whole stream and picture are made before OUT is touched.
    QByteArray stream;
    int width = 0;
    PrintProfile profile;
    if (parsed.raw.isEmpty()) {
        CliReceiptOptions options = parseJobOptions(parsed.jobArgs, CliJobCommand::Preview);
        // A --width or --paper given to preview replaces the paper from the printer's settings.
        if (parsed.width) options.paperDots = parsed.width;
        const Receipt receipt = cliReceipt(options, settingsPrinter(options.printer, ParamFileName));
        // Only the receipt's bytes are drawn; the drawer kick that job appends is left out.
        stream = receiptBytes(receipt);
        profile = receipt.profile;
        width = receipt.profile.paperDots;
    } else {
        stream = readRawStream(parsed.raw);
        // A raw stream has no document options, so the profile is the parameter file's printer
        // with no overrides.
        profile = jobProfile({}, settingsPrinter({}, ParamFileName));
        // Without --width or --paper the paper comes from that printer's profile.
        width = parsed.width.value_or(profile.paperDots);
    }
    const RenderedReceipt receipt = renderPaper(stream, width, knownPrinterMemory(profile));
    // A truncated picture is still written; the warning below says where it stops, and the exit
    // code stays Success.
    writeOutputFile(parsed.output, png(receipt.image));
    if (receipt.truncated)
        err << "tolvane-cli: peringatan: struk lebih panjang dari " << MaxPaperLengthDots
            << " titik; sisanya tidak digambar di \"" << fullName(parsed.output).toStdString() << "\"\n";
    return exit_code::Success;
}
