#include "documents/text_file.h"

#include "system_reason.h"
#include "tolvane_error.h"
#include "outside_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray readRegularFile(const QString& path)
{
    const FileFacts facts = fileFacts(path);
    if (!facts.exists) throw TolvaneError(QStringLiteral("File \"%1\" tidak ditemukan").arg(fullName(path)));
    // Checked before opening: opening a FIFO for reading would wait for a writer.
    if (!facts.regular) throw TolvaneError(QStringLiteral("\"%1\" bukan file biasa").arg(fullName(path)));
    requireTextFileSize(path, facts.size);
    QFile file;
    if (const int error = openForReading(file, path))
        throw TolvaneError(QStringLiteral("File \"%1\" tidak dapat dibuka: %2").arg(fullName(path), systemReason(error)));
    const OutOfMemoryAt noRoom(QStringLiteral("\"%1\"").arg(fullName(path)));
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        throw noRoom;
    }
    if (file.error() != QFileDevice::NoError)
        throw TolvaneError(QStringLiteral("File \"%1\" tidak dapat dibaca: %2").arg(fullName(path), libraryReason(file.errorString())));
    return bytes;
}

void requireTextFileSize(const QString& path, qint64 size)
{
    constexpr qint64 MB = 1024 * 1024;
    if (size > MaxTextFileBytes)
        throw TolvaneError(QStringLiteral("\"%1\" terlalu besar (%2 MB; paling banyak %3 MB)")
                               .arg(fullName(path))
                               .arg((size + MB - 1) / MB)
                               .arg(MaxTextFileBytes / MB));
}

namespace {

// BYTES without every leading byte-order mark: an editor that adds one on
// each save stacks them, and a first line read with a mark left in it would
// lose that mark on the next read of what was written back.
QByteArrayView withoutByteOrderMarks(const QByteArray& bytes)
{
    static const QByteArray ByteOrderMark("\xEF\xBB\xBF");
    QByteArrayView text(bytes);
    while (text.startsWith(ByteOrderMark)) text = text.sliced(ByteOrderMark.size());
    return text;
}

}  // namespace

QString decodeValues(const QByteArray& bytes) { return nameFromBytes(withoutByteOrderMarks(bytes)); }

QString decodeText(const QByteArray& bytes) { return QString::fromUtf8(withoutByteOrderMarks(bytes)); }

QString writeFully(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return systemReason(errno);
        done += n;
    }
    // FIFOs, sockets and most devices cannot be synced (EINVAL, or EROFS on
    // some): there is nothing to sync, the bytes are already through.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return systemReason(errno);
    return {};
}

namespace {

// The file a write to NAME replaces: where NAME is a symbolic link, its
// target (followed by its bytes, even when it does not exist yet), so that the
// link stays a link.
QByteArray replacedFile(QByteArray name)
{
    constexpr int MostLinks = 40;  // as the system follows
    for (int link = 0; link < MostLinks; ++link) {
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(name.constData(), target.data(), std::size_t(target.size()));
        if (length < 0) return name;
        target.truncate(length);
        if (const qsizetype slash = name.lastIndexOf('/'); !target.startsWith('/') && slash >= 0)
            target.prepend(name.left(slash + 1));
        name = target;
    }
    return name;
}

// A new file beside NAME under a name of its own, with the mode a new file
// gets (the system applies the umask); -1 with errno set on failure.
int createBeside(const QByteArray& name, QByteArray& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// QSaveFile would name the file by other bytes than a name that carries bytes
// that are not UTF-8: such a file is written as QSaveFile does, beside its
// target under a temporary name, with the old file's mode, synced, and
// renamed over.
QString writeWholeCarriedName(const QByteArray& name, const QByteArray& bytes)
{
    const QByteArray target = replacedFile(name);
    QByteArray temporary;
    const int fd = createBeside(target, temporary);
    if (fd < 0) return systemReason(errno);
    struct stat old {};
    QString failure;
    if (::stat(target.constData(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) failure = systemReason(errno);
    if (failure.isEmpty()) failure = writeFully(fd, bytes);  // syncs
    if (::close(fd) != 0 && failure.isEmpty()) failure = systemReason(errno);
    if (failure.isEmpty() && std::rename(temporary.constData(), target.constData()) != 0) failure = systemReason(errno);
    if (!failure.isEmpty()) ::unlink(temporary.constData());
    return failure;
}

}  // namespace

void writeWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    QString failure;
    if (const QByteArray name = bytesOfName(path); name != path.toUtf8())
        failure = writeWholeCarriedName(name, bytes);
    else if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failure = libraryReason(file.errorString());
    else if (failure = writeFully(int(file.handle()), bytes); !failure.isEmpty())
        file.cancelWriting();
    else if (!file.commit())
        failure = libraryReason(file.errorString());
    if (!failure.isEmpty())
        throw TolvaneError(QStringLiteral("File \"%1\" tidak dapat ditulis: %2").arg(fullName(path), failure));
}

QByteArray crlfLines(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) bytes += bytesOfName(line) + "\r\n";
    return bytes;
}

QString withCrLf(const QString& text)
{
    static const QRegularExpression LineBreak(QStringLiteral("\r\n|\r|\n"));
    QString result = text;
    return result.replace(LineBreak, QStringLiteral("\r\n"));
}
