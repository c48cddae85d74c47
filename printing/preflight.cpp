/*
 * Turns a preflight warning into one message line; preflightWarnings returns an empty list for
 * every job.
 */
#include "preflight.h"

std::vector<PreflightWarning> preflightWarnings(const ReceiptJob&) { return {}; }

QString warningLine(const PreflightWarning& warning)
{
    // Panel 0 stands for the logo.
    if (warning.panel == 0) return QStringLiteral("logo: %1").arg(warning.text);
    return QStringLiteral("panel %1, baris %2: %3").arg(warning.panel).arg(warning.line).arg(warning.text);
}
