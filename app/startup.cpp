#include "startup.h"

TolvaneWindows createWindows()
{
    TolvaneWindows windows;
    windows.FormMain = std::make_unique<TFormMain>();
    windows.FormCetakLogo = std::make_unique<TFormCetakLogo>();
    windows.FormPanelPlus = std::make_unique<TFormPanelPlus>();
    windows.FormMain->setCompanions(windows.FormCetakLogo.get(), windows.FormPanelPlus.get());
    return windows;
}
