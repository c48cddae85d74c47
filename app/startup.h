// The windows of a run: FormMain, whose FormCreate reads param.cfg. The logo
// preview and the extra-panels window belong to it and are made on first use,
// so the first paint does not wait for them. A held key is one press in all of
// them (held_keys.h). The program and the window tests start the same way.
#pragma once

#include "form_cetak_logo.h"
#include "form_main.h"
#include "form_panel_plus.h"

#include <memory>

struct TolvaneWindows {
    std::unique_ptr<TFormMain> FormMain;
};

TolvaneWindows createWindows();
