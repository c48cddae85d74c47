// Reading the plain-text files of documents and of param.cfg: only regular
// files are opened (a folder or a FIFO is an error, never a hang), the file is
// named in full in every error, and leading UTF-8 byte-order marks, which an
// editor may add, are not part of the text (none is written back).
#pragma once

#include "tolvane_error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// No receipt's text file comes near this; a larger one is refused unread.
inline constexpr qint64 MaxTextFileBytes = qint64(16) * 1024 * 1024;

// The whole content. Throws TolvaneError naming the file when it is missing,
// not a regular file, larger than MaxTextFileBytes or unreadable.
QByteArray readRegularFile(const QString& path);

// Throws TolvaneError naming the file when SIZE is over MaxTextFileBytes.
void requireTextFileSize(const QString& path, qint64 size);

// UTF-8 without its leading byte-order marks, however many.
QString decodeText(const QByteArray& bytes);
// The same for lines of values (a document's settings, param.cfg): a byte
// that is not UTF-8 is carried as it is, so that a message shows it as \xNN
// and crlfLines writes it back unchanged.
QString decodeValues(const QByteArray& bytes);

// Writes all of BYTES to the open file descriptor FD and syncs it to disk
// where the file can be synced (not a FIFO or a device).
// Returns the reason of a failure, empty on success. QFile reports a write
// that stopped half-way (disk full after the first part) as a success, so
// file contents that must arrive whole are written here.
QString writeFully(int fd, const QByteArray& bytes);

// Replaces the file at PATH by BYTES atomically: a temporary file beside it,
// written whole through writeFully, renamed over the old one only when all
// was written. After any failure the old file is intact. Throws TolvaneError
// naming the file.
void writeWholeFile(const QString& path, const QByteArray& bytes);

// Every line break (CR LF, LF or CR) as CR LF, the form documents keep.
QString withCrLf(const QString& text);

// LINES in UTF-8, each ended by CR LF: a settings or parameter file. Bytes
// that decodeValues carried are written back as they were.
QByteArray crlfLines(const QStringList& lines);
