// The logo kept in the printer's memory as NV graphic "TL": the bytes that
// store and test it, and whether a logo file is still the picture stored.
// A receipt then prints the logo from 11 bytes instead of its bit image.
#pragma once

#include "escpos/bitmap_encoder.h"
#include "escpos/print_profile.h"

#include <QByteArray>
#include <QString>

inline constexpr int MaxStoredLogoHeight = 2304;  // dots; the printers' limit for an NV graphic

// ESC @, GS ( L fn 67 defining DOTS under "TL" as raster data (GS 8 L when
// the body passes 65,535 bytes), a test print of it and a feed. Throws
// TolvaneError naming FILE when the picture is taller than the printer keeps.
QByteArray storedLogoUpload(const TBitmapData& dots, const QString& file);

// The SHA-256 of the file's bytes, 64 lowercase hex digits; empty when it
// cannot be read.
QString fileSha256(const QString& path);

// Whether the printer keeps LOGOFILE's picture: it stores a logo, it is
// still the printer that stored it, and the file's bytes are still the ones
// stored.
bool storedLogoMatches(const StoredLogo& stored, const QString& logoFile);

// Said of a logo stored in a printer that is no longer the one at its
// address (StoredLogo::otherPrinter): a receipt sends its bit image.
inline const QString StoredLogoInOtherPrinterWarning =
    QStringLiteral("logo di printer perlu disimpan ulang (printer di alamat ini sudah lain; Seting → Printer)");
