/*
 * Keeps file names that arrive as raw bytes intact inside a QString and turns them back into the
 * same bytes for POSIX calls. Each byte outside well-formed UTF-8 becomes one private-use
 * character, and bytesOfName reverses that, so every helper here passes names to stat, open and
 * mkdir through bytesOfName rather than through Qt. absoluteName and userFolder read the current
 * folder and the environment as bytes in the same way. openableName hands Qt and SQLite a
 * /proc/self/fd path through a folder handle that it opens once per folder and keeps in a
 * mutex-guarded map shared by all callers.
 */
#include "outside_name.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Carried bytes are 80-FF (the bytes below are always UTF-8 of their own),
// placed at the end of the last private-use plane, away from its two
// non-characters.
constexpr char32_t CarrierBase = 0x10FE00;
// 0x10FE80 to 0x10FEFF: exactly one code point for each byte 0x80 to 0xFF, so a stray 0xC3 travels
// as U+10FEC3.
constexpr char32_t FirstCarrier = CarrierBase + 0x80;
constexpr char32_t LastCarrier = CarrierBase + 0xFF;

// The code point of the well-formed UTF-8 character at the start of BYTES
// and its length, or length 0 when there is none.
struct Utf8Char {
    char32_t code = 0;
    qsizetype length = 0;
};

// BYTES must not be empty, since the lead byte is read without a check.
Utf8Char utf8CharAt(QByteArrayView bytes)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {lead, 1};
    // The lead byte's high bits give the length; a continuation byte or an F8-FF lead gives 0 and
    // is carried.
    const qsizetype length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || length > bytes.size()) return {};
    // Keeps the lead's payload bits: 0x7F >> 2 = 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    char32_t code = lead & (0x7F >> length);
    for (qsizetype i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80) return {};
        code = (code << 6) | (next & 0x3F);
    }
    static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // A longer form than needed is rejected: C0 80 decodes to 0, below Smallest[2] = 0x80, so both
    // bytes are carried.
    const bool overlong = code < Smallest[length];
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF) return {};
    return {code, length};
}

}  // namespace

QString nameFromBytes(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    while (!bytes.empty()) {
        // A failed decode is replaced by a one-byte carrier, so the loop always advances by at
        // least one byte.
        Utf8Char c = utf8CharAt(bytes);
        // A name that spells a carrier in UTF-8 carries those bytes too, so
        // that every name comes back to its own bytes.
        if (c.length == 0 || (c.code >= FirstCarrier && c.code <= LastCarrier))
            c = {CarrierBase + static_cast<unsigned char>(bytes[0]), 1};
        const char32_t code = c.code;
        name += QString::fromUcs4(&code, 1);
        bytes = bytes.sliced(c.length);
    }
    return name;
}

QByteArray bytesOfName(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (const char32_t code : name.toUcs4()) {
        // Carriers go out as the single raw byte; every other character goes out as its UTF-8,
        // which undoes nameFromBytes.
        if (const int byte = carriedByte(code); byte >= 0)
            bytes += char(byte);
        else
            bytes += QString::fromUcs4(&code, 1).toUtf8();
    }
    return bytes;
}

int carriedByte(char32_t c) { return c >= FirstCarrier && c <= LastCarrier ? int(c - CarrierBase) : -1; }

QString absoluteName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/')) return QDir::cleanPath(name);
    // getcwd with a null buffer and size 0 allocates the string, and free releases it when the
    // scope ends.
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    if (!folder) return name;
    return QDir::cleanPath(nameFromBytes(folder.get()) + u'/' + name);
}

FileFacts fileFacts(const QString& name)
{
    struct stat info {};
    // On a failed stat every field stays false or zero, so a missing file and an unreadable one
    // look the same.
    if (::stat(bytesOfName(name).constData(), &info) != 0) return {};
    return {true, S_ISREG(info.st_mode), S_ISDIR(info.st_mode), qint64(info.st_size)};
}

int openName(const QString& name, int flags) { return ::open(bytesOfName(name).constData(), flags | O_CLOEXEC); }

int openForReading(QFile& file, const QString& name)
{
    file.setFileName(name);
    const int fd = openName(name, O_RDONLY);
    if (fd < 0) return errno;
    // From here FILE owns the descriptor; if the open fails it is closed here and reported as EIO.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return 0;
    ::close(fd);
    return EIO;
}

QString userFolder(const char* variable, const char* underHome)
{
    const QByteArray named = qgetenv(variable);
    // A relative or empty value is ignored and the HOME fallback is used.
    if (named.startsWith('/')) return nameFromBytes(named);
    const QByteArray home = qgetenv("HOME");
    return (home.isEmpty() ? QDir::homePath() : nameFromBytes(home)) + QLatin1String(underHome);
}

bool makeFolders(const QString& name, mode_t mode)
{
    const QByteArray bytes = bytesOfName(absoluteName(name));
    // Starts searching at index 1 so the root is skipped: "/a/b/c" tries "/a", then "/a/b". These
    // results are ignored, and the final mkdir decides.
    for (qsizetype slash = bytes.indexOf('/', 1); slash > 0; slash = bytes.indexOf('/', slash + 1))
        ::mkdir(bytes.left(slash).constData(), mode);
    if (::mkdir(bytes.constData(), mode) == 0) return true;
    struct stat info {};
    // errno still comes from the mkdir just above. An existing entry counts only if stat shows it
    // is a folder.
    if (errno != EEXIST) return false;
    if (::stat(bytes.constData(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    errno = ENOTDIR;
    return false;
}

QString openableName(const QString& name)
{
    const auto carriesByte = [](const QString& part) {
        const QList<uint> codes = part.toUcs4();
        return std::any_of(codes.begin(), codes.end(), [](uint c) { return carriedByte(c) >= 0; });
    };
    const QStringList parts = absoluteName(name).split(u'/');
    // Searches from the end for the deepest part that carries a byte.
    qsizetype last = parts.size() - 1;
    while (last >= 0 && !carriesByte(parts[last])) --last;
    // None carries one, or the file's own name does, which no folder handle helps.
    if (last < 0 || last == parts.size() - 1) return name;
    // For "/x/\xFF/y/z.db" the last carrying part is index 2, so FOLDER is "/x/\xFF" and REST is
    // "y/z.db".
    const QString folder = parts.first(last + 1).join(u'/');
    const QString rest = parts.sliced(last + 1).join(u'/');

    static std::mutex guard;
    static std::map<QString, int> handles;  // open for the process's life, as the names made from them
    const std::lock_guard lock(guard);
    auto found = handles.find(folder);
    if (found == handles.end()) {
        // The result is ignored; the open below reports a folder that still does not exist.
        makeFolders(folder, 0700);
        const int handle = openName(folder, O_RDONLY | O_DIRECTORY);
        // When the folder cannot be opened, the unchanged name comes back.
        if (handle < 0) return name;
        found = handles.emplace(folder, handle).first;
    }
    // The path reaches the folder through the descriptor number, so none of the carried bytes
    // appear in it.
    return QStringLiteral("/proc/self/fd/%1/").arg(found->second) + rest;
}
