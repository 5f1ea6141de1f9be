// The fast reader of record-set XML: one pass over the text that hands rows to the reader as it
// meets them, without building a document tree. It takes the plain form that writers produce
// (declaration, comments, elements, attributes, character and entity references) and leaves
// everything else, including every error, to the full parser.
//
// The parser reads a NUL byte as the end of the text: inside a declaration or a comment it
// refuses the document, after the root it drops the rest. Names, values, references and
// blanks stop at a NUL by their character classes; the declaration and comments, which the
// scanner otherwise steps over whole, leave any document with a NUL in them to the parser.
#include "RecordSetXmlReader_p.h"

#include <cstring>
#include <deque>
#include <string>

namespace {

// Thrown when the document holds something the scanner does not take.
struct NotForScanner {};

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

class Scanner {
public:
    Scanner(const char* buffer, size_t size) : FPos(buffer), FEnd(buffer + size) {}

    std::shared_ptr<Recordset> Run()
    {
        if (FEnd - FPos >= 3 && std::memcmp(FPos, "\xEF\xBB\xBF", 3) == 0) FPos += 3;
        Prolog();
        Root();
        Misc();
        if (FPos != FEnd) throw NotForScanner();
        return FReader.Finish();
    }

private:
    void SkipSpace()
    {
        while (FPos < FEnd && IsSpace(*FPos)) ++FPos;
    }

    bool StartsWith(const char* text) const
    {
        const size_t n = std::strlen(text);
        return static_cast<size_t>(FEnd - FPos) >= n && std::memcmp(FPos, text, n) == 0;
    }

    void Comment()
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
        throw NotForScanner();
    }

    // Whitespace and comments.
    void Misc()
    {
        for (;;) {
            SkipSpace();
            if (StartsWith("<!--")) Comment();
            else return;
        }
    }

    void Prolog()
    {
        if (StartsWith("<?xml") && FEnd - FPos > 5 && IsSpace(FPos[5])) {
            const char* close = static_cast<const char*>(memmem(FPos, static_cast<size_t>(FEnd - FPos), "?>", 2));
            if (!close || std::memchr(FPos, '\0', static_cast<size_t>(close - FPos))) throw NotForScanner();
            FPos = close + 2;
        }
        Misc();
    }

    std::string_view Name()
    {
        const char* start = FPos;
        if (FPos >= FEnd || !IsNameStart(static_cast<unsigned char>(*FPos))) throw NotForScanner();
        while (FPos < FEnd && IsNameChar(static_cast<unsigned char>(*FPos))) ++FPos;
        return std::string_view(start, static_cast<size_t>(FPos - start));
    }

    // Appends the UTF-8 form of `code` to `out`.
    static void PutUtf8(std::string& out, uint32_t code)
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

    // Decodes a reference at FPos ('&'), appending the character to `out`.
    void Reference(std::string& out)
    {
        const char* semicolon = static_cast<const char*>(std::memchr(FPos, ';', static_cast<size_t>(std::min<ptrdiff_t>(FEnd - FPos, 12))));
        if (!semicolon) throw NotForScanner();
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
    std::string_view Value(bool forRow)
    {
        if (FPos >= FEnd || (*FPos != '\'' && *FPos != '"')) throw NotForScanner();
        const char quote = *FPos++;
        const char* const start = FPos;
        const unsigned char stop = quote == '\'' ? 4 : 8;
        // Plain characters are the common case: find the next one that needs a look.
        while (FPos < FEnd && (kClasses.of[static_cast<unsigned char>(*FPos)] & stop) == 0) ++FPos;
        if (FPos >= FEnd) throw NotForScanner();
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
            if (FPos >= FEnd) throw NotForScanner();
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
                if (FPos < FEnd && *FPos == '\n') ++FPos;
            } else if (c == '\n' || c == '\t') {
                out += ' ';
                ++FPos;
            } else {
                throw NotForScanner();   // other control characters
            }
        }
    }

    // Reads a start tag after '<' into `element`; true when it closes itself.
    bool StartTag(XmlElement& element, bool forRow = false)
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
                if (FPos + 1 >= FEnd || FPos[1] != '>') throw NotForScanner();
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

    void EndTag(std::string_view name)
    {
        // FPos is at "</".
        FPos += 2;
        if (static_cast<size_t>(FEnd - FPos) < name.size() || std::memcmp(FPos, name.data(), name.size()) != 0) throw NotForScanner();
        FPos += name.size();
        SkipSpace();
        if (FPos >= FEnd || *FPos != '>') throw NotForScanner();
        ++FPos;
    }

    // Whitespace, comments and child elements up to the end tag of `element`, which stands at
    // `depth` (the root at 1); children nested too deep are the parser's to refuse.
    void Content(XmlElement& element, int depth)
    {
        if (depth >= kMaxElementDepth) throw NotForScanner();
        for (;;) {
            Misc();
            if (FPos >= FEnd || *FPos != '<') throw NotForScanner();   // text content
            if (FPos + 1 < FEnd && FPos[1] == '/') return EndTag(element.name);
            if (FPos + 1 < FEnd && (FPos[1] == '!' || FPos[1] == '?')) throw NotForScanner();
            ++FPos;
            auto child = std::make_unique<XmlElement>();
            child->parent = &element;
            const bool empty = StartTag(*child);
            XmlElement& added = *child;
            element.children.push_back(std::move(child));
            if (depth == 1 && IsRowsetData(added)) {
                Data(added, empty);
                element.children.back()->attributes.shrink_to_fit();
                continue;
            }
            if (!empty) Content(added, depth + 1);
            if (depth == 1) FReader.OtherRootChild(added);
        }
    }

    void Root()
    {
        if (FPos >= FEnd || *FPos != '<') throw NotForScanner();
        ++FPos;
        const bool empty = StartTag(FRoot);
        FReader.Root(FRoot);
        if (!empty) Content(FRoot, 1);
    }

    void Data(XmlElement& data, bool empty)
    {
        FReader.BeginData(data, 0);
        if (empty) return;
        XmlElement row;
        row.parent = &data;
        const char* firstRow = nullptr;
        int rows = 0;
        for (;;) {
            SkipSpace();
            if (FPos >= FEnd || *FPos != '<') throw NotForScanner();
            if (FPos + 1 < FEnd && FPos[1] == '/') return EndTag(data.name);
            if (FPos + 1 < FEnd && FPos[1] == '!') {
                if (!StartsWith("<!--")) throw NotForScanner();
                Comment();
                continue;
            }
            if (!firstRow) firstRow = FPos;
            ++FPos;
            if (!StartTag(row, true)) {
                SkipSpace();   // a row written with an end tag must be empty
                if (FPos + 1 >= FEnd || FPos[0] != '<' || FPos[1] != '/') throw NotForScanner();
                EndTag(row.name);
            }
            FReader.Row(row);
            if (++rows == 64) {
                // The first rows tell how many the rest of the text holds.
                const double perRow = static_cast<double>(FPos - firstRow) / rows;
                FReader.ReserveRows(static_cast<size_t>(rows + static_cast<double>(FEnd - FPos) / perRow * 1.02) + 16);
            }
        }
    }

    const char* FPos;
    const char* FEnd;
    // Decoded attribute values: of the elements kept until the end, and of the current row.
    std::deque<std::string> FKeptValues;
    std::deque<std::string> FRowValues;
    RowsetReader FReader;
    XmlElement FRoot;
};

}  // namespace

bool ScanRecordSetXml(const char* buffer, size_t size, RecordSetLoadResult& result)
{
    try {
        std::shared_ptr<Recordset> recordset = Scanner(buffer, size).Run();
        result = RecordSetLoadResult();
        result.recordset = std::move(recordset);
        return true;
    } catch (const NotForScanner&) {
    } catch (const RecordSetLoadError&) {
    } catch (const std::bad_alloc&) {
    }
    return false;
}
