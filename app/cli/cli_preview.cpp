// tolvane-cli preview: the paper a receipt comes out on, as a PNG picture.
#include "cli_commands.h"
#include "document_job.h"
#include "escpos_renderer.h"
#include "receipt_job.h"
#include "tolvane_error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <ostream>

namespace {

// Larger raw streams are refused rather than read whole.
constexpr qint64 MaxRawStreamBytes = qint64(64) * 1024 * 1024;

struct PreviewArgs {
    std::optional<std::string> document;
    std::optional<std::string> raw;
    std::optional<std::string> output;
    int width = PaperWidth58mm;
    CliArgs jobOptions;
};

QString shownPath(const std::string& path)
{
    return QDir::toNativeSeparators(QFileInfo(QString::fromStdString(path)).absoluteFilePath());
}

// Returns the arguments, or nullopt after writing the one-line complaint.
std::optional<PreviewArgs> parseArgs(const CliArgs& args, std::ostream& err)
{
    PreviewArgs parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue = arg == "-o" || arg == "--raw" || arg == "--width";
        if (takesValue && i + 1 >= args.size()) {
            err << "tolvane-cli: preview: " << arg << " memerlukan nilai\n";
            return std::nullopt;
        }
        if (arg == "-o") parsed.output = args[++i];
        else if (arg == "--raw") parsed.raw = args[++i];
        else if (arg == "--width") {
            const std::string& value = args[++i];
            if (value != "384" && value != "576") {
                err << "tolvane-cli: preview: --width harus 384 atau 576, bukan " << value << "\n";
                return std::nullopt;
            }
            parsed.width = std::stoi(value);
        } else if (!arg.starts_with("-") && !parsed.document && !parsed.raw) parsed.document = arg;
        else parsed.jobOptions.push_back(arg);
    }
    if (!parsed.output) {
        err << "tolvane-cli: preview: -o OUT.png harus diberikan\n";
        return std::nullopt;
    }
    if (parsed.raw.has_value() == parsed.document.has_value()) {
        err << "tolvane-cli: preview: berikan satu DOKUMEN.zqk atau --raw FILE.bin\n";
        return std::nullopt;
    }
    if (parsed.raw && !parsed.jobOptions.empty()) {
        err << "tolvane-cli: preview: opsi cetak tidak berlaku untuk --raw: " << parsed.jobOptions.front() << "\n";
        return std::nullopt;
    }
    return parsed;
}

QByteArray readRawStream(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        throw TolvaneError(QStringLiteral("Tidak dapat membaca file \"%1\": %2")
                               .arg(shownPath(path), QFileInfo::exists(file.fileName()) ? file.errorString()
                                                                                        : QStringLiteral("file tidak ada")));
    if (file.size() > MaxRawStreamBytes)
        throw TolvaneError(QStringLiteral("File \"%1\" terlalu besar untuk pratinjau (lebih dari %2 MB)")
                               .arg(shownPath(path))
                               .arg(MaxRawStreamBytes / (1024 * 1024)));
    return file.readAll();
}

// The bytes "Cetak" would send for the document, as a freshly started
// program holds it after opening it.
QByteArray documentStream(const std::string& path, const PrintChoices& choices)
{
    const QString name = QString::fromStdString(path);
    const ReceiptJob job = documentJob(freshlyOpened(readDocument(name)), choices);
    MemoryOutput bytes;
    writeReceipt(job, bytes);
    return bytes.all;
}

QByteArray png(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw TolvaneError(QStringLiteral("Gambar pratinjau tidak dapat dibuat sebagai PNG"));
    return data;
}

}  // namespace

int cliPreview(const CliArgs& args, std::ostream&, std::ostream& err)
{
    const auto parsed = parseArgs(args, err);
    if (!parsed) return 1;
    PrintChoices choices;
    if (!parsed->jobOptions.empty()) {
        err << "tolvane-cli: preview: opsi tidak dikenal: " << parsed->jobOptions.front() << "\n";
        return 1;
    }
    const QByteArray stream = parsed->raw ? readRawStream(*parsed->raw) : documentStream(*parsed->document, choices);
    const RenderedReceipt receipt = renderReceiptPaper(stream, parsed->width);
    const QByteArray picture = png(receipt.image);
    writeOutputFile(*parsed->output, picture.toStdString());
    if (receipt.truncated)
        err << "tolvane-cli: peringatan: struk lebih panjang dari " << MaxPaperLengthDots
            << " titik; sisanya tidak digambar\n";
    return 0;
}
