// Cutting one fuzz input into the several values a target needs.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(reinterpret_cast<const char*>(data), qsizetype(size)) {}

    bool empty() const { return at_ >= bytes_.size(); }

    // One byte, 0 when the input is used up.
    std::uint8_t byte() { return empty() ? 0 : std::uint8_t(bytes_[at_++]); }

    // Bytes up to the next SEPARATOR (which is consumed), or the rest.
    QByteArray field(char separator = '\0')
    {
        const qsizetype end = bytes_.indexOf(separator, at_);
        const qsizetype stop = end < 0 ? bytes_.size() : end;
        const QByteArray value = bytes_.mid(at_, stop - at_);
        at_ = end < 0 ? bytes_.size() : end + 1;
        return value;
    }
    QString text(char separator = '\0') { return QString::fromUtf8(field(separator)); }

    QByteArray rest()
    {
        const QByteArray value = bytes_.mid(at_);
        at_ = bytes_.size();
        return value;
    }

private:
    QByteArray bytes_;
    qsizetype at_ = 0;
};

// A fault the target found in the result: abort, so that the fuzzer keeps
// the input and the replay test fails on it.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
