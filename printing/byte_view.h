// The command table and the receipt-tag table hold std::string_view so that
// they need no Qt and stay constexpr; these are the one way their bytes become
// Qt's. Both views borrow the constant's bytes, which live for the whole run.
#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <string_view>

constexpr QByteArrayView byteView(std::string_view bytes) noexcept { return {bytes.data(), qsizetype(bytes.size())}; }

// For searching a QString for an ASCII tag.
constexpr QLatin1StringView latin1View(std::string_view text) noexcept { return QLatin1StringView(byteView(text)); }
