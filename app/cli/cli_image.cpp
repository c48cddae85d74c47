#include "cli_commands.h"

#include <ostream>

int cliImage(const CliArgs&, std::ostream&, std::ostream& err)
{
    err << "tolvane-cli: image belum tersedia\n";
    return 1;
}
