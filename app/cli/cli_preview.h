// The options of "tolvane-cli preview": its own (-o, --width, --raw), and the
// job's options for a document, which "job" reads.
#pragma once

#include "cli_commands.h"
#include "escpos_renderer.h"

#include <QString>

struct PreviewArgs {
    QString raw;     // --raw FILE.bin
    QString output;  // -o OUT.png
    int width = PaperWidth58mm;
    CliArgs jobArgs;
};

// Throws CliUsageError naming the option that is missing, repeated or wrong.
PreviewArgs parsePreviewArgs(const CliArgs& args);
