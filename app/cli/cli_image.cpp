// tolvane-cli image FILE [-o OUT]: the bit-image bytes of a picture.
#include "escpos/bitmap_encoder.h"
#include "cli_commands.h"
#include "exit_codes.h"
#include "outside_name.h"

#include <optional>
#include <ostream>

int cliImage(const CliArgs& args, std::ostream& out, std::ostream&)
{
    std::optional<std::string> picture;
    std::optional<std::string> output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size() && !output) {
            output = args[++i];
        } else if (!args[i].starts_with('-') && !picture) {
            picture = args[i];
        } else {
            throw CliUsageError(QStringLiteral("argumen tidak dikenal untuk image: %1").arg(nameFromBytes(args[i])));
        }
    }
    if (!picture) throw CliUsageError(QStringLiteral("image memerlukan nama file gambar"));

    // Rendered whole before anything is written, so a bad picture leaves no OUT.
    const QByteArray bytes = ESCPOSPrintBitmap()->RenderBitmap(nameFromBytes(*picture));
    if (output) {
        writeOutputFile(nameFromBytes(*output), bytes);
    } else {
        writeStandardOutput(out, bytes);
    }
    return exit_code::Success;
}
