// Reading the plain-text files of documents and of param.cfg: only regular
// files are opened (a folder or a FIFO is an error, never a hang), the file is
// named in full in every error, and a leading UTF-8 byte-order mark, which an
// editor may add, is not part of the text.
#pragma once

#include <QByteArray>
#include <QString>

// The absolute path shown in messages.
QString fullName(const QString& path);

// The whole content. Throws TolvaneError naming the file when it is missing,
// not a regular file or unreadable.
QByteArray readRegularFile(const QString& path);

// UTF-8 without a leading byte-order mark.
QString decodeText(const QByteArray& bytes);

// Every line break (CR LF, LF or CR) as CR LF, the form documents keep.
QString withCrLf(const QString& text);
