// tolvane-cli preview: the paper a receipt comes out on, as a PNG picture.
#include "cli_commands.h"
#include "cli_job.h"
#include "cli_preview.h"
#include "exit_codes.h"
#include "escpos_renderer.h"
#include "tolvane_error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <ostream>

namespace {

// Larger raw streams are refused rather than read whole.
constexpr qint64 MaxRawStreamBytes = qint64(64) * 1024 * 1024;

}  // namespace

PreviewArgs parsePreviewArgs(const CliArgs& args)
{
    PreviewArgs parsed;
    bool seenRaw = false, seenOutput = false, seenWidth = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg != "-o" && arg != "--raw" && arg != "--width") {
            parsed.jobArgs.push_back(arg);
            continue;
        }
        const QString option = QString::fromStdString(arg);
        if (i + 1 >= args.size()) throw CliUsageError(QStringLiteral("Opsi %1 memerlukan nilai").arg(option));
        bool& seen = arg == "-o" ? seenOutput : arg == "--raw" ? seenRaw : seenWidth;
        if (seen) throw CliUsageError(QStringLiteral("Opsi %1 diberikan lebih dari sekali").arg(option));
        seen = true;
        const std::string& value = args[++i];
        if (arg == "-o") parsed.output = QFile::decodeName(value.c_str());
        else if (arg == "--raw") parsed.raw = QFile::decodeName(value.c_str());
        else if (value == "384" || value == "576") parsed.width = std::stoi(value);
        else throw CliUsageError(QStringLiteral("Opsi --width: lebar \"%1\" tidak sah (384 atau 576)").arg(QString::fromStdString(value)));
    }
    const bool hasDocument = std::any_of(parsed.jobArgs.begin(), parsed.jobArgs.end(),
                                         [](const std::string& arg) { return !arg.empty() && arg[0] != '-'; });
    if (!seenRaw && !hasDocument)
        throw CliUsageError(QStringLiteral("Perintah preview memerlukan DOKUMEN.zqk atau --raw FILE.bin"));
    if (parsed.output.isEmpty()) throw CliUsageError(QStringLiteral("Perintah preview memerlukan -o OUT.png"));
    if (seenRaw && !parsed.jobArgs.empty())
        throw CliUsageError(QStringLiteral("Opsi --raw tidak dapat digabung dengan dokumen atau opsi cetak: %1")
                               .arg(QString::fromStdString(parsed.jobArgs.front())));
    return parsed;
}

namespace {

QString shownPath(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

QByteArray readRawStream(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        throw TolvaneError(QStringLiteral("File \"%1\" tidak ditemukan").arg(shownPath(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw TolvaneError(QStringLiteral("Tidak dapat membaca file \"%1\": %2").arg(shownPath(path), file.errorString()));
    if (file.size() > MaxRawStreamBytes)
        throw TolvaneError(QStringLiteral("File \"%1\" terlalu besar untuk pratinjau (lebih dari %2 MB)")
                               .arg(shownPath(path))
                               .arg(MaxRawStreamBytes / (1024 * 1024)));
    return file.readAll();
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
    const PreviewArgs parsed = parsePreviewArgs(args);
    // The whole stream and picture are made before OUT is touched.
    const QByteArray stream = parsed.raw.isEmpty()
                                  ? documentJobBytes(parseJobOptions(parsed.jobArgs, CliJobCommand::Preview))
                                  : readRawStream(parsed.raw);
    const RenderedReceipt receipt = renderReceiptPaper(stream, parsed.width);
    writeOutputFile(QFile::encodeName(parsed.output).toStdString(), png(receipt.image).toStdString());
    if (receipt.truncated)
        err << "tolvane-cli: peringatan: struk lebih panjang dari " << MaxPaperLengthDots
            << " titik; sisanya tidak digambar di \"" << shownPath(parsed.output).toStdString() << "\"\n";
    return exit_code::Success;
}
