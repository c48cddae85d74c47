/*
 * Translates the failure reasons of the C library and Qt's file classes into Indonesian through
 * one table of error numbers with their English and Indonesian texts. systemReason looks a reason
 * up by error number and libraryReason by text. Both fall back to something readable when no row
 * matches.
 */
#include "system_reason.h"

#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

struct Reason {
    int errnum;             // 0: a text of Qt's own that has no error number
    const char* english;    // the C library's (or Qt's) English text
    const char* indonesian;
};

// The failures a cashier can meet with files, pictures and printers.
const Reason Reasons[] = {
    {EPERM, "Operation not permitted", "Operasi tidak diizinkan"},
    {ENOENT, "No such file or directory", "File atau folder tidak ada"},
    {EINTR, "Interrupted system call", "Panggilan sistem terputus"},
    {EIO, "Input/output error", "Kesalahan masukan/keluaran"},
    {ENXIO, "No such device or address", "Perangkat atau alamat tidak ada"},
    {EBADF, "Bad file descriptor", "Deskriptor file tidak sah"},
    {EAGAIN, "Resource temporarily unavailable", "Sumber daya untuk sementara tidak tersedia"},
    {ENOMEM, "Cannot allocate memory", "Memori tidak cukup"},
    {EACCES, "Permission denied", "Izin ditolak"},
    {EBUSY, "Device or resource busy", "Perangkat atau sumber daya sedang sibuk"},
    {EEXIST, "File exists", "File sudah ada"},
    {EXDEV, "Invalid cross-device link", "Tautan antarperangkat tidak sah"},
    {ENODEV, "No such device", "Perangkat tidak ada"},
    {ENOTDIR, "Not a directory", "Bukan folder"},
    {EISDIR, "Is a directory", "Merupakan folder"},
    {EINVAL, "Invalid argument", "Argumen tidak sah"},
    {ENFILE, "Too many open files in system", "Terlalu banyak file terbuka di sistem"},
    {EMFILE, "Too many open files", "Terlalu banyak file terbuka"},
    {ETXTBSY, "Text file busy", "File program sedang dipakai"},
    {EFBIG, "File too large", "File terlalu besar"},
    {ENOSPC, "No space left on device", "Ruang pada perangkat habis"},
    {ESPIPE, "Illegal seek", "Posisi baca tidak sah"},
    {EROFS, "Read-only file system", "Sistem file hanya-baca"},
    {EPIPE, "Broken pipe", "Saluran terputus"},
    {ENAMETOOLONG, "File name too long", "Nama file terlalu panjang"},
    {ELOOP, "Too many levels of symbolic links", "Terlalu banyak tingkat tautan simbolik"},
    {EDQUOT, "Disk quota exceeded", "Kuota disk terlampaui"},
    {ETIMEDOUT, "Connection timed out", "Waktu koneksi habis"},
    {ECONNREFUSED, "Connection refused", "Koneksi ditolak"},
    {ECONNRESET, "Connection reset by peer", "Koneksi diputus oleh pihak seberang"},
    {ECONNABORTED, "Software caused connection abort", "Koneksi dibatalkan"},
    {EHOSTUNREACH, "No route to host", "Host tidak dapat dicapai"},
    {ENETUNREACH, "Network is unreachable", "Jaringan tidak dapat dicapai"},
    {0, "file to open is a directory", "Yang dibuka adalah folder"},
};

}  // namespace

QString systemReason(int errnum)
{
    // Rows with errnum 0 are skipped, so 0 or any number not listed gives the numbered fallback,
    // such as "Kesalahan sistem nomor 123".
    for (const Reason& r : Reasons)
        if (r.errnum != 0 && r.errnum == errnum) return QString::fromUtf8(r.indonesian);
    return QStringLiteral("Kesalahan sistem nomor %1").arg(errnum);
}

QString libraryReason(const QString& reason)
{
    // Trimmed only for comparing: an unmatched reason is returned exactly as passed in.
    const QString text = reason.trimmed();
    // Each row is tried by its English text and by its number's text in the current locale, and
    // the first row that matches gives the Indonesian. The row with errnum 0 can match only by its
    // English words.
    for (const Reason& r : Reasons) {
        // The C library's text follows the locale; Qt writes some in English.
        if (text == QLatin1String(r.english)
            || (r.errnum != 0 && text == QString::fromLocal8Bit(std::strerror(r.errnum)).trimmed()))
            return QString::fromUtf8(r.indonesian);
    }
    return reason;
}
