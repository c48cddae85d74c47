/*
 * Provides folder snapshots, whole-file reads and writes that throw on failure, and two ways to
 * make writes fail. One is a soft file-size limit that lasts as long as a FileSizeLimit object;
 * the other is the immutable attribute, set by ioctl. The size limit and the SIGXFSZ handler are
 * process-wide, so nested FileSizeLimit objects restore the earlier state only when destroyed in
 * the reverse order of creation.
 */
#include "file_fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    const QDir root(folder);
    // QMap keeps its keys sorted, so two snapshots compare equal exactly when the same paths hold
    // the same bytes; an empty folder still appears, as "<folder>".
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString name = root.relativeFilePath(it.filePath());
        entries[name] = it.fileInfo().isDir() ? QByteArray("<folder>") : readBytes(it.filePath());
    }
    return entries;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as failure, so a write cut off by a FileSizeLimit throws here too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

FileSizeLimit::FileSizeLimit(long long limit)
{
    rlimit current{};
    getrlimit(RLIMIT_FSIZE, &current);
    oldSoft_ = current.rlim_cur;
    // Ignoring SIGXFSZ turns a write past the limit into an EFBIG error instead of ending the
    // process.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes; the hard limit read above goes back unchanged.
    current.rlim_cur = rlim_t(limit);
    if (setrlimit(RLIMIT_FSIZE, &current) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit current{};
    // The limits are read again so that the current hard limit is kept while the saved soft limit
    // is restored.
    getrlimit(RLIMIT_FSIZE, &current);
    current.rlim_cur = oldSoft_;
    setrlimit(RLIMIT_FSIZE, &current);
    std::signal(SIGXFSZ, oldHandler_);
}

bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    // Changing the flag needs the immutable capability; false comes back when open or either ioctl
    // fails, and the descriptor is closed in both cases.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
