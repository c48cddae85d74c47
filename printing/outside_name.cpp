#include "outside_name.h"

#include <QDir>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Carried bytes are 80-FF (the bytes below are always UTF-8 of their own),
// placed at the end of the last private-use plane, away from its two
// non-characters.
constexpr char32_t CarrierBase = 0x10FE00;
constexpr char32_t FirstCarrier = CarrierBase + 0x80;
constexpr char32_t LastCarrier = CarrierBase + 0xFF;

// The code point of the well-formed UTF-8 character at the start of BYTES
// and its length, or length 0 when there is none.
struct Utf8Char {
    char32_t code = 0;
    qsizetype length = 0;
};

Utf8Char utf8CharAt(QByteArrayView bytes)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {lead, 1};
    const qsizetype length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || length > bytes.size()) return {};
    char32_t code = lead & (0x7F >> length);
    for (qsizetype i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80) return {};
        code = (code << 6) | (next & 0x3F);
    }
    static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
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
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    if (!folder) return name;
    return QDir::cleanPath(nameFromBytes(folder.get()) + u'/' + name);
}

FileFacts fileFacts(const QString& name)
{
    struct stat info {};
    if (::stat(bytesOfName(name).constData(), &info) != 0) return {};
    return {true, S_ISREG(info.st_mode), S_ISDIR(info.st_mode), qint64(info.st_size)};
}

int openName(const QString& name, int flags) { return ::open(bytesOfName(name).constData(), flags | O_CLOEXEC); }

int openForReading(QFile& file, const QString& name)
{
    file.setFileName(name);
    const int fd = openName(name, O_RDONLY);
    if (fd < 0) return errno;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return 0;
    ::close(fd);
    return EIO;
}
