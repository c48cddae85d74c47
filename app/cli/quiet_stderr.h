// The caller of tolvane-cli reads one line per failure on standard error, and
// the line is ours. Libraries under the toolkit write their own notes straight
// to file descriptor 2 (libpng prints "libpng error: Read Error" for a damaged
// PNG before Qt reports the failure), where no Qt message handler sees them.
// While a QuietStandardError lives, descriptor 2 points at a private buffer
// instead, and what must still reach the caller does:
//  - a sanitizer's report (a test build's crash or leak) goes to the caller's
//    standard error directly;
//  - when the program aborts (a fatal toolkit message, a failed assertion), the
//    buffer is passed on first, so that the reason is not lost.
// Our own messages are written with writeToCaller(), once it has ended or,
// where one must not wait for the end, at once.
#pragma once

#include <string_view>

class QuietStandardError {
public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
};

// Writes TEXT to the caller's standard error now, whether a
// QuietStandardError lives or not.
void writeToCaller(std::string_view text);
