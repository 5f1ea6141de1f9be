#pragma once
// SHA-256 in lower-case hex, by OpenSSL (which uses the processor's SHA instructions where it
// has them). The audit trail's chain values are made and checked with it, by the SQLite engine's
// SQL function and by the server's check, so both always agree.
#include <QByteArray>
#include <QByteArrayView>

#include <array>

QByteArray Sha256Hex(QByteArrayView bytes);
// The same 64 digits in place, for a caller that hashes many short texts.
std::array<char, 64> Sha256HexDigits(QByteArrayView bytes);
