// Helpers for the file tests: whole-folder snapshots to prove that a failed
// command changed nothing on disk, and ways to make writes fail that also
// work when the tests run as root (where permission bits stop nothing).
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Every entry below FOLDER, hidden ones included, with the bytes of each file
// ("<folder>" for a folder), keyed by the path relative to FOLDER.
QMap<QString, QByteArray> snapshot(const QString& folder);

void writeBytes(const QString& path, const QByteArray& bytes);
QByteArray readBytes(const QString& path);

// While it lives, no file of this process may grow past LIMIT bytes: a write
// beyond fails with EFBIG (the signal that would end the process is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long limit);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long oldSoft_;
    void (*oldHandler_)(int);
};

// Marks a file immutable (chattr +i) so that even root cannot rename, replace
// or remove it; false when the file system does not support it.
bool setImmutable(const QString& path, bool on);
