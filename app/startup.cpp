/*
 * Installs held-key handling first, then builds and returns the main window.
 */
#include "startup.h"

#include "held_keys.h"

TolvaneWindows createWindows()
{
    HeldKeys::install();
    TolvaneWindows windows;
    windows.FormMain = std::make_unique<TFormMain>();
    return windows;
}
