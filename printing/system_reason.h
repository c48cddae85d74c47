// The reasons the C library and Qt's file classes give for a failure, in
// Indonesian, for the end of our messages ("... tidak dapat ditulis: Ruang
// pada perangkat habis").
#pragma once

#include <QString>

// The reason for the C library's error number ERRNUM.
QString systemReason(int errnum);

// REASON as a library gave it (QFile, QSaveFile or QTemporaryDir
// errorString): the C library's reasons and
// Qt's untranslated file texts in Indonesian; anything else as it is (Qt's
// translated texts already are).
QString libraryReason(const QString& reason);
