// The exit codes every subcommand of tolvane-cli shares.
#pragma once

namespace exit_code {
inline constexpr int Success = 0;        // done, or the printer is ready
inline constexpr int Failure = 1;        // any failure, "print": not printed, or cancelled;
                                         // "status": an unknown queue or a malformed printer name
inline constexpr int Usage = 2;          // the arguments are wrong
inline constexpr int StatusUnknown = 3;  // "status": no status came (silence, connection refused, timed out,
                                         // or the printer's name was not found)
inline constexpr int CheckWarnings = 4;  // "check" found warnings
inline constexpr int Uncertain = 5;      // "print" failed after the receipt began: part of it may print
}  // namespace exit_code
