#include "cli_commands.h"

#include <ostream>

int cliJob(const CliArgs&, std::ostream&, std::ostream& err)
{
    err << "tolvane-cli: job belum tersedia\n";
    return 1;
}

int cliPrint(const CliArgs&, std::ostream&, std::ostream& err)
{
    err << "tolvane-cli: print belum tersedia\n";
    return 1;
}
