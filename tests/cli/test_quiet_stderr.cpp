// While tolvane-cli works, what libraries write straight to file descriptor 2
// is kept from the caller; what must reach the caller still does: our own
// line afterwards, the reason of an abort, and a sanitizer's report.
#include "quiet_stderr.h"

#include <cstdio>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

using ::testing::Eq;
using ::testing::HasSubstr;

namespace {

void libraryNote()
{
    std::fprintf(stderr, "libpng error: %s\n", "Read Error");
}

}  // namespace

TEST(QuietStandardError, KeepsLibraryNotesFromTheCallerAndThenLetsOursThrough)
{
    EXPECT_EXIT(
        {
            { const QuietStandardError quiet; libraryNote(); }
            std::fputs("tolvane-cli: pesan kami\n", stderr);
            ::_exit(1);
        },
        ::testing::ExitedWithCode(1), Eq("tolvane-cli: pesan kami\n"));
}

TEST(QuietStandardError, AnAbortPassesOnWhatWasKeptAside)
{
    EXPECT_DEATH(
        {
            const QuietStandardError quiet;
            std::fputs("alasan berhenti\n", stderr);
            std::abort();
        },
        HasSubstr("alasan berhenti"));
}

#if defined(__SANITIZE_ADDRESS__)
TEST(QuietStandardError, SanitizerReportsReachTheCaller)
{
    EXPECT_DEATH(
        {
            const QuietStandardError quiet;
            libraryNote();
            volatile char* bytes = new char[4];
            bytes[4] = 1;  // one past the end
            delete[] bytes;
        },
        HasSubstr("heap-buffer-overflow"));
}
#endif
