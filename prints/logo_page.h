// "Cetak Logo (BW)", apart from the other sends: only the window prints a
// page through a printer driver.
#pragma once

#include "prints/sends.h"

#include <QImage>

// "Cetak Logo (BW)": PICTURE as a page. A printer with a page driver prints
// it through its driver; a receipt printer gets the dots as raw bytes.
struct LogoPage {
    QString printer;
    QImage picture;
    bool autoCut = true;
};
inline constexpr char LogoPageTitle[] = "ZQoK";
SendResult printLogoPage(const LogoPage& page, const SendProgress& progress = {});
