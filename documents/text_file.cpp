#include "documents/text_file.h"

#include "system_reason.h"
#include "tolvane_error.h"
#include "outside_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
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

QString decodeText(const QByteArray& bytes)
{
    // Every leading mark goes, not just the first: an editor that adds one on
    // each save stacks them, and a first line read with a mark left in it
    // would lose that mark on the next read of what was written back.
    static const QByteArray ByteOrderMark("\xEF\xBB\xBF");
    QByteArrayView text(bytes);
    while (text.startsWith(ByteOrderMark)) text = text.sliced(ByteOrderMark.size());
    return QString::fromUtf8(text);
}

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

// QSaveFile would name the file by other bytes than a name that carries bytes
// that are not UTF-8: such a file is written beside under a temporary name and
// renamed over, as QSaveFile does.
QString writeWholeCarriedName(const QByteArray& name, const QByteArray& bytes)
{
    QByteArray temporary = name + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return systemReason(errno);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QString failure = ::fchmod(fd, 0666 & ~mask) == 0 ? writeFully(fd, bytes) : systemReason(errno);
    if (::close(fd) != 0 && failure.isEmpty()) failure = systemReason(errno);
    if (failure.isEmpty() && std::rename(temporary.constData(), name.constData()) != 0) failure = systemReason(errno);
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
    for (const QString& line : lines) bytes += line.toUtf8() + "\r\n";
    return bytes;
}

QString withCrLf(const QString& text)
{
    static const QRegularExpression LineBreak(QStringLiteral("\r\n|\r|\n"));
    QString result = text;
    return result.replace(LineBreak, QStringLiteral("\r\n"));
}
