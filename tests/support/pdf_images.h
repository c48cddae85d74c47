// The pictures placed in a PDF, as poppler's pdfimages lists them: what a
// page print hands the printer driver.
#pragma once

#include <QByteArray>
#include <vector>

struct PdfImage {
    int width = 0, height = 0, xppi = 0, yppi = 0;
};

std::vector<PdfImage> pdfImages(const QByteArray& pdf);
