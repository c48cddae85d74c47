// QRIS payment codes (EMV merchant-presented QR): checked before they print,
// never changed.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, no reflection, no
// final XOR.
std::uint16_t crc16CcittFalse(QByteArrayView data);

// A payload starting "000201" is a QRIS and must pass qrisProblem.
bool isQrisPayload(QByteArrayView data);

// What is wrong with a QRIS payload, in Indonesian: fields (two-digit tag,
// two-digit length) that do not walk exactly to the end, a last field other
// than tag 63 of length 04, or a CRC that does not match (with the expected
// value). nullopt when it is sound.
std::optional<QString> qrisProblem(QByteArrayView payload);
