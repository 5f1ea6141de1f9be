// The characters a record-set document may carry: its bytes must be UTF-8 and its character
// references must name characters XML can hold. Both readers would otherwise hand on a changed
// value: a reference to U+0000 ends the value where it stands, a lone surrogate or a broken byte
// sequence turns into U+FFFD.
#include "RecordSetXmlReader_p.h"

#include <QByteArrayView>

#include <cstring>

namespace {

// Finds the comments, CDATA sections and processing instructions of a document, in which a
// reference is plain text. Calls come with rising positions, so the whole walk is one pass.
class UnparsedRegions {
public:
    UnparsedRegions(const char* begin, const char* end) : FPos(begin), FEnd(end) {}

    // True when `at` lies inside such a region; then `regionEnd` is where the region ends.
    bool Contains(const char* at, const char** regionEnd)
    {
        while (FPos <= at) {
            const char* open = static_cast<const char*>(std::memchr(FPos, '<', static_cast<size_t>(FEnd - FPos)));
            if (!open || open > at) {
                FPos = at;
                return false;
            }
            const char* close = RegionEnd(open);
            if (close > at) {
                *regionEnd = close;
                FPos = close;
                return true;
            }
            FPos = close;
        }
        return false;
    }

private:
    // Where the markup that starts at `open` ends (just past it); one past `open` for a tag.
    const char* RegionEnd(const char* open) const
    {
        const auto startsWith = [&](const char* text) {
            const size_t n = std::strlen(text);
            return static_cast<size_t>(FEnd - open) >= n && std::memcmp(open, text, n) == 0;
        };
        const auto after = [&](const char* from, const char* terminator) {
            const size_t n = std::strlen(terminator);
            const void* found = memmem(from, static_cast<size_t>(FEnd - from), terminator, n);
            return found ? static_cast<const char*>(found) + n : FEnd;
        };
        if (startsWith("<!--")) return after(open + 4, "-->");
        if (startsWith("<![CDATA[")) return after(open + 9, "]]>");
        if (startsWith("<?")) return after(open + 2, "?>");
        return open + 1;
    }

    const char* FPos;
    const char* FEnd;
};

// The code a character reference at `at` ("&#...;") names, or -1 when it is not one that the
// readers decode (they report those themselves).
long ReferencedCode(const char* at, const char* end)
{
    const char* p = at + 2;
    const bool hex = p < end && *p == 'x';
    if (hex) ++p;
    const char* digits = p;
    long code = 0;
    for (; p < end && *p != ';'; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9') digit = *p - '0';
        else if (hex && *p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
        else if (hex && *p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
        else return -1;
        code = code * (hex ? 16 : 10) + digit;
        if (code > 0x10FFFF) return code;   // out of range already: no need to read on
    }
    if (p == digits || p == end) return -1;
    return code;
}

bool IsCharacterXmlRefuses(long code)
{
    return code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF;
}

// The length of the UTF-8 sequence at `p` (shortest form, no surrogate, at most U+10FFFF), 0
// when the bytes there are not one.
size_t SequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = *p;
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;   // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else return 0;
    if (static_cast<size_t>(end - p) < length || p[1] < low || p[1] > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return length;
}

std::ptrdiff_t FirstBadUtf8(std::string_view text)
{
    // The common case is valid text: one fast check, and the walk to the fault only when it fails.
    if (QByteArrayView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8()) return -1;
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size();
    for (const unsigned char* p = begin; p < end;) {
        const size_t length = SequenceLength(p, end);
        if (length == 0) return p - begin;
        p += length;
    }
    return static_cast<std::ptrdiff_t>(text.size());
}

}  // namespace

std::optional<RecordSetLoadError> CheckRecordSetXmlCharacters(std::string_view text)
{
    const std::ptrdiff_t badByte = FirstBadUtf8(text);
    if (badByte >= 0)
        return RecordSetLoadError{RecordSetLoadStatus::MalformedXml, text.data() + badByte,
                                  QStringLiteral("bytes that are not UTF-8 at offset %1").arg(badByte)};
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    UnparsedRegions regions(begin, end);
    for (const char* p = begin; p < end;) {
        const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<size_t>(end - p)));
        if (!amp) break;
        p = amp + 1;
        if (end - amp < 3 || amp[1] != '#') continue;
        const long code = ReferencedCode(amp, end);
        if (code < 0 || !IsCharacterXmlRefuses(code)) continue;
        const char* regionEnd = nullptr;
        if (regions.Contains(amp, &regionEnd)) {
            p = regionEnd;
            continue;
        }
        return RecordSetLoadError{RecordSetLoadStatus::MalformedXml, amp,
                                  QStringLiteral("a character reference to a character XML cannot carry (U+%1)")
                                      .arg(code > 0x10FFFF ? QStringLiteral("110000 or above")
                                                           : QString::number(code, 16).toUpper().rightJustified(4, u'0'))};
    }
    return std::nullopt;
}
