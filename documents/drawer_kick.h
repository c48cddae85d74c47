// "Buka Laci": the drawer kick alone, as its own job, to a printer whose
// settings name the drawer's pin; the drawer is then watched for a while.
#pragma once

#include "printers/print_job.h"

// Sends the kick of PRINTER's drawer. Throws TolvaneError naming the printer
// when its settings have no drawer, or when the printer cannot take the job.
PrintResult openCashDrawer(const QString& printer);
