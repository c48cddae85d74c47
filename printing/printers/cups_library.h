// libcups, loaded the first time a printer is asked for, not when the program
// starts: the library and its chain (TLS, Kerberos, Avahi) cost a window that
// prints nothing yet several milliseconds. Every CUPS call of the printing
// layer goes through cupsLibrary(); the types and constants still come from
// <cups/cups.h>.
#pragma once

#include <cups/cups.h>

// The functions used, each resolved once from "libcups.so.2".
#define TOLVANE_CUPS_FUNCTIONS(F)                                                                      \
    F(cupsEncryption) F(cupsFreeDests) F(cupsGetDests2) F(cupsGetOption) F(cupsGetResponse)            \
    F(cupsLastError) F(cupsLastErrorString) F(cupsSendRequest) F(cupsServer) F(cupsUser)               \
    F(cupsWriteRequestData) F(httpAddrFreeList) F(httpAssembleURIf) F(httpClose) F(httpConnect2)       \
    F(httpFlushWrite) F(httpSetTimeout) F(ippAddInteger) F(ippAddString) F(ippAddStrings) F(ippDelete) \
    F(ippFindAttribute) F(ippGetBoolean) F(ippGetCount) F(ippGetInteger) F(ippGetString)               \
    F(ippNewRequest) F(ippPort)

struct CupsLibrary {
#define TOLVANE_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
    TOLVANE_CUPS_FUNCTIONS(TOLVANE_CUPS_MEMBER)
#undef TOLVANE_CUPS_MEMBER
};

// The library, loaded on the first call from any thread. Throws TolvaneError
// naming libcups.so.2 when it is missing or lacks a function.
const CupsLibrary& cupsLibrary();
