#include "cli_job.h"

#include "param_file.h"
#include "printer_access.h"
#include "printer_settings.h"
#include "receipt_job.h"
#include "tolvane_error.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <ostream>

namespace {

const QString JobTitle = QStringLiteral("Tolvane");

[[noreturn]] void badOption(const QString& message) { throw TolvaneError(message); }

QString commandName(CliJobCommand command)
{
    switch (command) {
    case CliJobCommand::Job: return QStringLiteral("job");
    case CliJobCommand::Print: return QStringLiteral("print");
    case CliJobCommand::Check: return QStringLiteral("check");
    case CliJobCommand::Preview: break;
    }
    return QStringLiteral("preview");
}

// Sets a value once; an option given twice is an error rather than a guess.
void setOnce(QString& target, const QString& value, const QString& option, bool& seen)
{
    if (seen) badOption(QStringLiteral("Opsi %1 diberikan lebih dari sekali").arg(option));
    seen = true;
    target = value;
}

}  // namespace

ShownPanels parsePanelList(const QString& list)
{
    if (list == QLatin1String("none")) return {};
    static const QRegularExpression Item(QStringLiteral("\\A([4-9])(?:-([4-9]))?\\z"));
    ShownPanels shown{};
    for (const QString& item : list.split(u',')) {
        const QRegularExpressionMatch match = Item.match(item);
        const int first = match.captured(1).toInt();
        const int last = match.captured(2).isEmpty() ? first : match.captured(2).toInt();
        if (!match.hasMatch() || last < first)
            badOption(QStringLiteral("Opsi --panels: daftar \"%1\" tidak sah (panel 4 sampai 9, mis. 4,6-9 atau none)").arg(list));
        for (int panel = first; panel <= last; ++panel) shown[std::size_t(panel - 4)] = true;
    }
    return shown;
}

CliJobOptions parseJobOptions(const CliArgs& args, CliJobCommand command)
{
    CliJobOptions options;
    bool seenDocument = false, seenOutput = false, seenPrinter = false, seenPanels = false, seenLogo = false;
    bool seenPaper = false, seenCodePage = false;
    QString panels, paper, codePage;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const QString arg = QString::fromStdString(args[i]);
        auto value = [&]() {
            if (i + 1 >= args.size()) badOption(QStringLiteral("Opsi %1 memerlukan nilai").arg(arg));
            return QFile::decodeName(args[++i].c_str());
        };
        auto logoOnce = [&]() {
            if (seenLogo) badOption(QStringLiteral("Opsi --with-logo dan --logo hanya boleh diberikan sekali, salah satu"));
            seenLogo = true;
        };

        if (arg == QLatin1String("-o") && command == CliJobCommand::Job) {
            setOnce(options.output, value(), arg, seenOutput);
        } else if (arg == QLatin1String("--printer")) {
            setOnce(options.printer, value(), arg, seenPrinter);
            if (options.printer.isEmpty()) badOption(QStringLiteral("Opsi --printer memerlukan nama printer"));
        } else if (arg == QLatin1String("--paper")) {
            setOnce(paper, value(), arg, seenPaper);
            options.paperDots = paperFromName(paper.toStdString());
            if (!options.paperDots) badOption(QStringLiteral("Opsi --paper: kertas \"%1\" tidak sah (58 atau 80)").arg(paper));
        } else if (arg == QLatin1String("--code-page")) {
            setOnce(codePage, value(), arg, seenCodePage);
            options.codePage = codePageFromName(codePage);
            if (!options.codePage)
                badOption(QStringLiteral("Opsi --code-page: tabel \"%1\" tidak sah (utf8, 437, 858 atau 1252)").arg(codePage));
        } else if (arg == QLatin1String("--qr-as-image")) {
            options.qrAsImage = true;
        } else if (arg == QLatin1String("--panels")) {
            setOnce(panels, value(), arg, seenPanels);
            options.choices.shownPanels = parsePanelList(panels);
        } else if (arg == QLatin1String("--extra")) {
            options.choices.extraPanelsShown = true;
        } else if (arg == QLatin1String("--small-font")) {
            options.choices.smallFont = true;
        } else if (arg == QLatin1String("--with-logo")) {
            logoOnce();
            options.choices.logo = LogoRequest::Document;
        } else if (arg == QLatin1String("--logo")) {
            logoOnce();
            // As the picture dialog would return it: the full path.
            options.choices.logo = LogoRequest::File;
            const QString logo = value();
            if (logo.isEmpty()) badOption(QStringLiteral("Opsi --logo memerlukan nama file gambar"));
            options.choices.logoFile = QFileInfo(logo).absoluteFilePath();
        } else if (!arg.startsWith(u'-') && !arg.isEmpty()) {
            setOnce(options.document, QFile::decodeName(args[i].c_str()), QStringLiteral("DOKUMEN"), seenDocument);
        } else {
            badOption(QStringLiteral("Opsi tidak dikenal untuk %1: %2").arg(commandName(command), arg));
        }
    }
    if (!seenDocument) badOption(QStringLiteral("Perintah %1 memerlukan nama dokumen .zqk").arg(commandName(command)));
    return options;
}

std::optional<int> paperFromName(const std::string& millimetres)
{
    if (millimetres == "58") return PaperDots58mm;
    if (millimetres == "80") return PaperDots80mm;
    return std::nullopt;
}

QString settingsPrinter(const QString& given, const QString& paramPath)
{
    if (!given.isEmpty()) return given;
    if (!QFileInfo::exists(paramPath)) return {};
    return printerFromParam(readParamFile(paramPath), paramPath);
}

PrintProfile jobProfile(const CliJobOptions& options, const QString& printer)
{
    PrintProfile profile = printer.isEmpty() ? PrintProfile{} : loadPrinterSettings(printer).profile;
    if (options.paperDots) profile.paperDots = *options.paperDots;
    if (options.codePage) profile.codePage = *options.codePage;
    if (options.qrAsImage) profile.qrAsImage = true;
    return profile;
}

ReceiptJob cliReceiptJob(const CliJobOptions& options, const QString& printer)
{
    PrintChoices choices = options.choices;
    choices.profile = jobProfile(options, printer);
    return documentJob(freshlyOpened(readDocument(options.document)), choices);
}

QByteArray documentJobBytes(const CliJobOptions& options, const QString& printer)
{
    MemoryOutput bytes;
    writeReceipt(cliReceiptJob(options, printer), bytes);
    return bytes.all;
}

QByteArray documentJobBytes(const CliJobOptions& options)
{
    return documentJobBytes(options, settingsPrinter(options.printer, ParamFileName));
}

QString printerForPrint(const QString& given, const QString& paramPath)
{
    if (const QString printer = settingsPrinter(given, paramPath); !printer.isEmpty()) return printer;
    const QString fallback = PrinterAccess::instance().defaultPrinter();
    if (fallback.isEmpty())
        throw TolvaneError(QStringLiteral("Tidak ada printer: --printer tidak diberikan, baris 19 file \"%1\" kosong, "
                                          "dan CUPS tidak punya printer default")
                               .arg(QFileInfo(paramPath).absoluteFilePath()));
    return fallback;
}

int cliJob(const CliArgs& args, std::ostream& out, std::ostream&)
{
    const CliJobOptions options = parseJobOptions(args, CliJobCommand::Job);
    const QByteArray bytes = documentJobBytes(options);  // whole before anything is written
    if (!options.output.isEmpty()) {
        writeOutputFile(QFile::encodeName(options.output).toStdString(), bytes.toStdString());
    } else {
        out.write(bytes.constData(), std::streamsize(bytes.size()));
        out.flush();
        if (!out) throw TolvaneError(QStringLiteral("Tidak dapat menulis ke keluaran standar."));
    }
    return 0;
}

int cliPrint(const CliArgs& args, std::ostream&, std::ostream&)
{
    const CliJobOptions options = parseJobOptions(args, CliJobCommand::Print);
    // Everything that can fail on our side fails before the job exists.
    const QString printer = printerForPrint(options.printer, ParamFileName);
    const QByteArray bytes = documentJobBytes(options, printer);

    PrinterAccess& access = PrinterAccess::instance();
    access.selectPrinter(printer);
    access.setTitle(JobTitle);
    access.setRawMode(true);
    access.beginDocument();
    try {
        access.write(bytes);
        access.endDocument();
    } catch (...) {
        // A job the spooler did not take whole is cancelled: nothing half-printed.
        if (access.documentOpen()) access.abortDocument();
        throw;
    }
    return 0;
}
