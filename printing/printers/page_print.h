// Page printing through the printer driver: a picture as a one-page document,
// drawn from the top-left corner of the printable area at its own size in the
// printer's device pixels, so one picture pixel is one printer dot. Only a
// CUPS queue with a real driver turns such a page into dots (hasPageDriver).
#pragma once

#include "printers/print_job.h"

#include <QImage>
#include <QString>

// Prints PICTURE on the CUPS queue PRINTER as a job titled TITLE, through the
// printing interface (its timeout, the queue check, one whole job). The page
// is made whole in memory before the job begins, so a failed drawing leaves
// no job. Throws TolvaneError naming the printer.
PrintResult printPicturePage(const QString& printer, const QString& title, const QImage& picture,
                             double timeoutSeconds = DefaultPrintTimeoutSeconds);
