#include "startup.h"

TolvaneWindows createWindows()
{
    TolvaneWindows windows;
    windows.FormMain = std::make_unique<TFormMain>();
    return windows;
}
