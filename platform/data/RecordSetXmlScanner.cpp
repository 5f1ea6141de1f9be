// The fast reader of record-set XML: one pass over the text that hands rows to the reader as it
// meets them, without building a document tree. It reads a whole text, or one that arrives in
// pieces: then every look at the end of what came so far asks for more text (NeedMoreText)
// instead of judging the document, and the caller reads the unfinished item again once more
// text is there.
//
// The parser reads a NUL byte as the end of the text: inside a declaration or a comment it
// refuses the document, after the root it drops the rest. Names, values, references and
// blanks stop at a NUL by their character classes; the declaration and comments, which the
// scanner otherwise steps over whole, leave any document with a NUL in them to the parser.
#include "RecordSetXmlScanner_p.h"

#include <cstring>

namespace {

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Character classes: bit 1 starts a name, bit 2 continues one, bit 4 ends a run of plain
// characters in a value quoted with ', bit 8 the same for ".
struct CharClasses {
    unsigned char of[256] = {};
    constexpr CharClasses()
    {
        for (int c = 0; c < 256; ++c) {
            const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
            const bool name = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
            const bool special = c < 0x20 || c == '&' || c == '<';
            of[c] = static_cast<unsigned char>((start ? 1 : 0) | (name ? 2 : 0) | (special || c == '\'' ? 4 : 0) |
                                               (special || c == '"' ? 8 : 0));
        }
    }
};
constexpr CharClasses kClasses;

inline bool IsNameStart(unsigned char c) { return (kClasses.of[c] & 1) != 0; }
inline bool IsNameChar(unsigned char c) { return (kClasses.of[c] & 2) != 0; }

// A row count hint above this is no estimate anyone meant: room is then reserved as rows come.
constexpr size_t kMostRowsHinted = size_t{1} << 28;

// Appends the UTF-8 form of `code` to `out`.
void PutUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

RecordSetXmlScanner::RecordSetXmlScanner(const char* buffer, size_t size)
    : FPos(buffer), FEnd(buffer + size), FBuffer(buffer), FExpectedBytes(size)
{
}

std::shared_ptr<Recordset> RecordSetXmlScanner::Run()
{
    FFinal = true;
    if (StartsWith("\xEF\xBB\xBF")) FPos += 3;
    Prolog();
    RootStart();
    return Rest();
}

bool RecordSetXmlScanner::ReadHead(const char* begin, const char* end, bool final)
{
    FPos = begin;
    FEnd = end;
    FBuffer = begin;
    FBufferOffset = 0;
    FFinal = final;
    if (StartsWith("\xEF\xBB\xBF")) FPos += 3;
    Prolog();
    RootStart();
    return FRootEnded ? false : RootChildren();
}

const char* RecordSetXmlScanner::ReadRows(const char* begin, const char* end, bool final, size_t streamOffset)
{
    FPos = begin;
    FEnd = end;
    FBuffer = begin;
    FBufferOffset = streamOffset;
    FFinal = final;
    for (;;) {
        const char* item = FPos;
        try {
            if (DataItem()) {
                FDataEnded = true;
                return FPos;
            }
        } catch (const NeedMoreText&) {
            return item;
        }
    }
}

std::shared_ptr<Recordset> RecordSetXmlScanner::ReadRest(const char* begin, const char* end)
{
    FPos = begin;
    FEnd = end;
    FBuffer = begin;
    FFinal = true;
    return Rest();
}

void RecordSetXmlScanner::AtEnd() const
{
    if (!FFinal) throw NeedMoreText();
    throw NotForScanner();
}

// True when N more bytes are there; false at the end of the document, and a request for more
// text at the end of what came so far.
bool RecordSetXmlScanner::Have(size_t n) const
{
    if (static_cast<size_t>(FEnd - FPos) >= n) return true;
    if (!FFinal) throw NeedMoreText();
    return false;
}

void RecordSetXmlScanner::SkipSpace()
{
    while (FPos < FEnd && IsSpace(*FPos)) ++FPos;
    if (FPos == FEnd && !FFinal) throw NeedMoreText();   // more blanks, or what follows them
}

bool RecordSetXmlScanner::StartsWith(const char* text) const
{
    const size_t n = std::strlen(text);
    const size_t there = static_cast<size_t>(FEnd - FPos);
    if (there >= n) return std::memcmp(FPos, text, n) == 0;
    // What is there already differs, or the rest of the text could still make it.
    if (std::memcmp(FPos, text, there) != 0) return false;
    if (!FFinal) throw NeedMoreText();
    return false;
}

void RecordSetXmlScanner::Comment()
{
    FPos += 4;
    for (; FPos + 2 < FEnd; ++FPos) {
        if (FPos[0] == '\0') throw NotForScanner();
        if (FPos[0] == '-' && FPos[1] == '-') {
            if (FPos[2] != '>') throw NotForScanner();
            FPos += 3;
            return;
        }
    }
    AtEnd();
}

// Whitespace and comments.
void RecordSetXmlScanner::Misc()
{
    for (;;) {
        SkipSpace();
        if (StartsWith("<!--")) Comment();
        else return;
    }
}

void RecordSetXmlScanner::Prolog()
{
    if (StartsWith("<?xml") && Have(6) && IsSpace(FPos[5])) {
        const char* close = static_cast<const char*>(memmem(FPos, static_cast<size_t>(FEnd - FPos), "?>", 2));
        if (!close) AtEnd();
        if (std::memchr(FPos, '\0', static_cast<size_t>(close - FPos))) throw NotForScanner();
        FPos = close + 2;
    }
    Misc();
}

std::string_view RecordSetXmlScanner::Name()
{
    const char* start = FPos;
    if (!Have(1) || !IsNameStart(static_cast<unsigned char>(*FPos))) throw NotForScanner();
    while (FPos < FEnd && IsNameChar(static_cast<unsigned char>(*FPos))) ++FPos;
    if (FPos == FEnd && !FFinal) throw NeedMoreText();   // the name may go on
    return std::string_view(start, static_cast<size_t>(FPos - start));
}

// Decodes a reference at FPos ('&'), appending the character to `out`.
void RecordSetXmlScanner::Reference(std::string& out)
{
    const size_t there = static_cast<size_t>(std::min<ptrdiff_t>(FEnd - FPos, 12));
    const char* semicolon = static_cast<const char*>(std::memchr(FPos, ';', there));
    if (!semicolon) {
        if (there < 12) AtEnd();
        throw NotForScanner();
    }
    const std::string_view entity(FPos + 1, static_cast<size_t>(semicolon - FPos - 1));
    FPos = semicolon + 1;
    if (entity == "lt") return void(out += '<');
    if (entity == "gt") return void(out += '>');
    if (entity == "amp") return void(out += '&');
    if (entity == "apos") return void(out += '\'');
    if (entity == "quot") return void(out += '"');
    if (entity.size() < 2 || entity[0] != '#') throw NotForScanner();
    uint32_t code = 0;
    const bool hex = entity[1] == 'x';
    const size_t first = hex ? 2 : 1;
    if (entity.size() <= first) throw NotForScanner();
    for (size_t i = first; i < entity.size(); ++i) {
        const char c = entity[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        else throw NotForScanner();
        code = code * (hex ? 16 : 10) + digit;
        if (code > 0x10FFFF) throw NotForScanner();
    }
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) throw NotForScanner();
    return PutUtf8(out, code);
}

// An attribute value in quotes. A plain value is a view of the text; one with references or
// blanks to normalise is decoded into storage of its own, which lives as long as the scanner
// (for the elements around the rows) or until the next row (FOR A ROW), so that the text
// itself is only read.
std::string_view RecordSetXmlScanner::Value(bool forRow)
{
    if (!Have(1) || (*FPos != '\'' && *FPos != '"')) throw NotForScanner();
    const char quote = *FPos++;
    const char* const start = FPos;
    const unsigned char stop = quote == '\'' ? 4 : 8;
    // Plain characters are the common case: find the next one that needs a look.
    while (FPos < FEnd && (kClasses.of[static_cast<unsigned char>(*FPos)] & stop) == 0) ++FPos;
    if (FPos >= FEnd) AtEnd();
    if (*FPos == quote) {
        ++FPos;
        return std::string_view(start, static_cast<size_t>(FPos - 1 - start));
    }
    std::deque<std::string>& storage = forRow ? FRowValues : FKeptValues;
    std::string& out = storage.emplace_back(start, static_cast<size_t>(FPos - start));
    for (;;) {
        const char* plain = FPos;
        while (FPos < FEnd && (kClasses.of[static_cast<unsigned char>(*FPos)] & stop) == 0) ++FPos;
        out.append(plain, static_cast<size_t>(FPos - plain));
        if (FPos >= FEnd) AtEnd();
        const char c = *FPos;
        if (c == quote) {
            ++FPos;
            return std::string_view(out);
        }
        if (c == '<') throw NotForScanner();
        if (c == '&') {
            Reference(out);
        } else if (c == '\r') {
            out += ' ';
            ++FPos;
            if (Have(1) && *FPos == '\n') ++FPos;
        } else if (c == '\n' || c == '\t') {
            out += ' ';
            ++FPos;
        } else {
            throw NotForScanner();   // other control characters
        }
    }
}

// Reads a start tag after '<' into `element`; true when it closes itself.
bool RecordSetXmlScanner::StartTag(XmlElement& element, bool forRow)
{
    if (forRow) FRowValues.clear();
    element.where = FPos;
    element.name = Name();
    element.attributes.clear();
    element.SetAttributesChanged();
    for (;;) {
        const char* before = FPos;
        SkipSpace();
        if (FPos >= FEnd) throw NotForScanner();
        if (*FPos == '>') {
            ++FPos;
            return false;
        }
        if (*FPos == '/') {
            if (!Have(2) || FPos[1] != '>') throw NotForScanner();
            FPos += 2;
            return true;
        }
        if (before == FPos) throw NotForScanner();   // attributes are separated by blanks
        XmlAttribute a;
        a.name = Name();
        SkipSpace();
        if (FPos >= FEnd || *FPos != '=') throw NotForScanner();
        ++FPos;
        SkipSpace();
        a.value = Value(forRow);
        element.attributes.push_back(a);
    }
}

void RecordSetXmlScanner::EndTag(std::string_view name)
{
    // FPos is at "</".
    FPos += 2;
    if (!Have(name.size()) || std::memcmp(FPos, name.data(), name.size()) != 0) throw NotForScanner();
    FPos += name.size();
    SkipSpace();
    if (FPos >= FEnd || *FPos != '>') throw NotForScanner();
    ++FPos;
}

// Steps over blanks and comments to the next tag of an element's content: true at an end tag,
// false at a child's start tag.
bool RecordSetXmlScanner::AtEndTagAfterMisc()
{
    Misc();
    if (FPos >= FEnd || *FPos != '<') throw NotForScanner();   // text content
    if (Have(2) && FPos[1] == '/') return true;
    if (Have(2) && (FPos[1] == '!' || FPos[1] == '?')) throw NotForScanner();
    return false;
}

// Reads the start tag at FPos ('<') into a new child of PARENT; EMPTY says it closed itself.
XmlElement& RecordSetXmlScanner::AddChild(XmlElement& parent, bool& empty)
{
    ++FPos;
    auto child = std::make_unique<XmlElement>();
    child->parent = &parent;
    empty = StartTag(*child);
    parent.children.push_back(std::move(child));
    return *parent.children.back();
}

// Whitespace, comments and child elements up to the end tag of `element`, which stands at
// `depth` (the root at 1); children nested too deep are the parser's to refuse.
void RecordSetXmlScanner::Content(XmlElement& element, int depth)
{
    if (depth >= kMaxElementDepth) throw NotForScanner();
    while (!AtEndTagAfterMisc()) {
        bool empty = false;
        XmlElement& added = AddChild(element, empty);
        if (!empty) Content(added, depth + 1);
    }
    EndTag(element.name);
}

void RecordSetXmlScanner::RootStart()
{
    if (FPos >= FEnd || *FPos != '<') throw NotForScanner();
    ++FPos;
    FRootEnded = StartTag(FRoot);
    FReader.Root(FRoot);
}

// The root's children up to the data element's start tag (true) or the root's end tag (false).
bool RecordSetXmlScanner::RootChildren()
{
    for (;;) {
        if (AtEndTagAfterMisc()) {
            EndTag(FRoot.name);
            FRootEnded = true;
            return false;
        }
        bool empty = false;
        XmlElement& added = AddChild(FRoot, empty);
        if (IsRowsetData(added)) {
            FReader.BeginData(added, 0);
            if (empty) {
                added.attributes.shrink_to_fit();
                continue;
            }
            FData = &added;
            FRow.parent = FData;
            return true;
        }
        if (!empty) Content(added, 2);
        FReader.OtherRootChild(added);
    }
}

void RecordSetXmlScanner::DataItems()
{
    while (!DataItem()) {
    }
}

// One item of the open data element: a row, a comment, or its end tag (true).
bool RecordSetXmlScanner::DataItem()
{
    SkipSpace();
    if (FPos >= FEnd || *FPos != '<') throw NotForScanner();
    if (Have(2) && FPos[1] == '/') {
        EndTag(FData->name);
        FData->attributes.shrink_to_fit();
        return true;
    }
    if (Have(2) && FPos[1] == '!') {
        if (!StartsWith("<!--")) throw NotForScanner();
        Comment();
        return false;
    }
    const char* rowStart = FPos;
    ++FPos;
    if (!StartTag(FRow, true)) {
        SkipSpace();   // a row written with an end tag must be empty
        if (!Have(2) || FPos[0] != '<' || FPos[1] != '/') throw NotForScanner();
        EndTag(FRow.name);
    }
    if (FRows == 0) FFirstRowAt = FBufferOffset + static_cast<size_t>(rowStart - FBuffer);
    FReader.Row(FRow);
    if (++FRows == 64) EstimateRows();
    return false;
}

// The first rows tell how many the rest of the text holds, unless the rows are known.
void RecordSetXmlScanner::EstimateRows()
{
    if (FExpectedRows > 0 && FExpectedRows < kMostRowsHinted) {
        FReader.ReserveRows(std::max(FExpectedRows, static_cast<size_t>(FRows)));
        return;
    }
    const size_t at = FBufferOffset + static_cast<size_t>(FPos - FBuffer);
    if (FExpectedBytes < at) return;
    const double perRow = static_cast<double>(at - FFirstRowAt) / FRows;
    FReader.ReserveRows(static_cast<size_t>(FRows + static_cast<double>(FExpectedBytes - at) / perRow * 1.02) + 16);
}

// The rest of the root after its start tag, and what follows the root.
std::shared_ptr<Recordset> RecordSetXmlScanner::Rest()
{
    if (!FRootEnded) {
        if (FData && !FDataEnded) {
            DataItems();
            FDataEnded = true;
        }
        while (RootChildren()) {
            DataItems();
            FDataEnded = true;
        }
    }
    Misc();
    if (FPos != FEnd) throw NotForScanner();
    return FReader.Finish();
}

bool ScanRecordSetXml(const char* buffer, size_t size, RecordSetLoadResult& result)
{
    try {
        std::shared_ptr<Recordset> recordset = RecordSetXmlScanner(buffer, size).Run();
        result = RecordSetLoadResult();
        result.recordset = std::move(recordset);
        return true;
    } catch (const NotForScanner&) {
    } catch (const RecordSetLoadError&) {
    } catch (const std::bad_alloc&) {
    }
    return false;
}
