#pragma once
// Helpers shared by the SM4 and parameter-value tests.
#include <QByteArray>
#include <QString>

#include <ostream>
#include <vector>

// Lets test failures show texts readably.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Bytes from a hex text.
inline std::vector<unsigned char> FromHex(const char* hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    return {bytes.begin(), bytes.end()};
}

// Lower-case hex of bytes.
inline QString ToHex(const std::vector<unsigned char>& bytes)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex());
}

// The worked example of GB/T 32907-2016: the key and the plain text are the same block.
inline constexpr const char* StandardKeyHex = "0123456789abcdeffedcba9876543210";
inline constexpr const char* StandardPlainHex = "0123456789abcdeffedcba9876543210";
inline constexpr const char* StandardCipherHex = "681edf34d206965e86b3e94f536e4246";
inline constexpr const char* StandardMillionCipherHex = "595298c7c6fd271f0402f804c33d3f66";

// The standard key holds no zero byte, so it also serves as a key text.
inline QByteArray StandardKeyText()
{
    return QByteArray::fromHex(StandardKeyHex);
}
