#include "TrailRecordText.h"

#include <QString>

#include <algorithm>
#include <string_view>

namespace vqserver {

std::string SwitchRecordTextAt(const Statement& query, int first)
{
    std::string text;
    SwitchRecordTextAt(query, first, text);
    return text;
}

void SwitchRecordTextAt(const Statement& query, int first, std::string& text)
{
    static constexpr std::string_view Names[] = {"l_drzwwc=", " l_lccpqhpzwc=", " l_qhwc=", " l_cxwc=", " vc_maker=", " d_sjc="};
    text.clear();
    for (int field = 0; field < 5; ++field) {
        text += Names[field];
        int length = 0;
        const char* utf8 = query.Utf8(first + field, &length);
        const std::string_view bytes(utf8 ? utf8 : "", utf8 ? static_cast<size_t>(length) : 0);
        // Each value as its own text, as the trail has always kept it: bytes that are no UTF-8
        // were kept as U+FFFD. ASCII needs no decoding.
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            text += bytes;
        else
            text += QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
    }
    // d_sjc with 17 digits: the text compares equal exactly when the stored double does.
    const int changedAt = first + 5;
    text += Names[5];
    if (query.IsNull(changedAt)) {
        text += "NULL";
        return;
    }
    // Qt's digits (they round the last one as the trail's texts always had it), in a text kept
    // from call to call; they are ASCII.
    thread_local QString digits;
    digits.setNum(query.Double(changedAt), 'g', 17);
    for (const QChar c : digits)
        text += static_cast<char>(c.unicode());
}

} // namespace vqserver
