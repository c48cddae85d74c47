// The exit codes every subcommand of tolvane-cli shares.
#pragma once

namespace exit_code {
inline constexpr int Success = 0;        // done, or the printer is ready
inline constexpr int Failure = 1;        // any failure, a printer not ready or a job that did not complete;
                                         // "status": an unknown queue or a malformed printer name
inline constexpr int Usage = 2;          // the arguments are wrong
inline constexpr int StatusUnknown = 3;  // "status": no status came (silence, connection refused, timed out,
                                         // or the printer's name was not found)
inline constexpr int CheckWarnings = 4;  // "check" found warnings
}  // namespace exit_code
