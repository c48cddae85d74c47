#include "cli_commands.h"

#include <ostream>

int cliPreview(const CliArgs&, std::ostream&, std::ostream& err)
{
    err << "tolvane-cli: preview belum tersedia\n";
    return 1;
}
