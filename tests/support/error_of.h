// The message of the TolvaneError that F throws, or "(no error)": lets a
// table of failure cases check that each message names its file or option.
#pragma once

#include "tolvane_error.h"

#include <string>

template <typename F>
std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const TolvaneError& e) {
        return e.message().toStdString();
    }
    return "(no error)";
}
