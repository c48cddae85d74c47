// The windows of a run, created in start-up order: FormMain first (its
// FormCreate reads param.cfg), then the logo preview and the extra-panels
// window, both hidden. The program and the window tests start the same way.
#pragma once

#include "form_cetak_logo.h"
#include "form_main.h"
#include "form_panel_plus.h"

#include <memory>

struct TolvaneWindows {
    std::unique_ptr<TFormMain> FormMain;
    std::unique_ptr<TFormCetakLogo> FormCetakLogo;
    std::unique_ptr<TFormPanelPlus> FormPanelPlus;
};

TolvaneWindows createWindows();
