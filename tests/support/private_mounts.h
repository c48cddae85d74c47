// File-system faults for tests that run as root, where permission bits stop
// no write: a read-only bind mount or a small tmpfs over a test folder. The
// test process first moves into a mount namespace of its own (before any
// thread starts, from main()), so its mounts are seen by no other process and
// vanish with it, even after a crash.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <unistd.h>

namespace PrivateMounts {

// Call first thing in main(). False when this process may not mount (not
// root, or no namespaces here): the tests that need mounts then skip.
inline bool& available()
{
    static bool usable = false;
    return usable;
}

inline bool enter()
{
    // Private propagation: without it a mount here would show up outside.
    available() = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return available();
}

inline constexpr const char* SkipReason = "no mount namespace of our own (the tests must run as root)";

// A mount over PATH, undone when this object ends.
class Mount {
public:
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    ~Mount()
    {
        if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    bool ok() const { return mounted_; }

    // A tmpfs with OPTIONS such as "size=64k" or "nr_inodes=20".
    static Mount tmpfs(const QString& path, const QByteArray& options)
    {
        Mount m(path);
        m.mounted_ = ::mount("tmpfs", m.native(), "tmpfs", 0, options.constData()) == 0;
        return m;
    }
    // PATH (a folder or a file) as it is, but read-only.
    static Mount readOnly(const QString& path)
    {
        Mount m(path);
        m.mounted_ = ::mount(m.native(), m.native(), nullptr, MS_BIND, nullptr) == 0;
        if (m.mounted_ && ::mount(nullptr, m.native(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            ::umount2(m.native(), MNT_DETACH);
            m.mounted_ = false;
        }
        return m;
    }
    Mount(Mount&& other) noexcept : path_(other.path_), encoded_(other.encoded_), mounted_(other.mounted_)
    {
        other.mounted_ = false;
    }

private:
    explicit Mount(const QString& path) : path_(path), encoded_(QFile::encodeName(path)) {}
    const char* native() const { return encoded_.constData(); }
    QString path_;
    QByteArray encoded_;
    bool mounted_ = false;
};

// Writes into the new file PATH until the file system has no byte left.
inline void fillUp(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) throw std::runtime_error("cannot create filler");
    const QByteArray block(4096, 'F');
    while (::write(file.handle(), block.constData(), std::size_t(block.size())) > 0) {
    }
    while (::write(file.handle(), "F", 1) > 0) {
    }
}

}  // namespace PrivateMounts
