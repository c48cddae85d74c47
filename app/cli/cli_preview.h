// The options of "tolvane-cli preview": its own (-o, --width, --raw), and the
// job's options for a document, which "job" reads.
#pragma once

#include "cli_commands.h"
#include "preview/escpos_renderer.h"

#include <QString>
#include <optional>

struct PreviewArgs {
    QString raw;               // --raw FILE.bin
    QString output;            // -o OUT.png
    std::optional<int> width;  // --width 384|576 or --paper 58|80; else the printer's paper
    CliArgs jobArgs;
};

// Throws CliUsageError naming the option that is missing, repeated or wrong.
PreviewArgs parsePreviewArgs(const CliArgs& args);
