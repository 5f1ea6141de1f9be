// Not API: the fast reader of record-set XML, which reads either a whole text or one that comes
// in pieces. It takes the plain form that writers produce (declaration, comments, elements,
// attributes, character and entity references) and leaves everything else, including every
// error, to the full parser.
#pragma once

#include "RecordSetXmlReader_p.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>

// Thrown when the document holds something the scanner does not take.
struct NotForScanner {};
// Thrown, while more text is still to come, where the text read so far ends before the scanner
// can tell what it holds.
struct NeedMoreText {};

class RecordSetXmlScanner {
public:
    // Reads a whole text: FinalText is true, so the end of the buffer is the end of the document.
    RecordSetXmlScanner(const char* buffer, size_t size);

    // The whole document; throws NotForScanner, RecordSetLoadError or std::bad_alloc.
    std::shared_ptr<Recordset> Run();

    // Reading in pieces. Each step reads [begin, end) of one buffer; FINAL says that no text
    // follows it. A step that meets the end of an unfinished buffer throws NeedMoreText, and
    // then only what it had read whole counts.

    // From the start of the document up to and including the data element's start tag; true
    // when the data element is open (then `Position()` is just after its start tag), false when
    // it ended there (an empty data element) or the root ended without one.
    bool ReadHead(const char* begin, const char* end, bool final);
    // Rows of the open data element from BEGIN on. Answers where reading stopped: just after the
    // data element's end tag (then `DataEnded()`), or where the first item not read whole starts.
    const char* ReadRows(const char* begin, const char* end, bool final, size_t streamOffset);
    // What follows the data element, up to the end of the document (FINAL is true).
    std::shared_ptr<Recordset> ReadRest(const char* begin, const char* end);

    bool DataEnded() const { return FDataEnded; }
    const char* Position() const { return FPos; }
    // Rows expected in all, or bytes of the whole text (0: unknown), for reserving room.
    void ExpectRows(size_t rows) { FExpectedRows = rows; }
    void ExpectBytes(size_t bytes) { FExpectedBytes = bytes; }

private:
    [[noreturn]] void AtEnd() const;
    bool Have(size_t n) const;
    void SkipSpace();
    bool StartsWith(const char* text) const;
    void Comment();
    void Misc();
    void Prolog();
    std::string_view Name();
    void Reference(std::string& out);
    std::string_view Value(bool forRow);
    bool StartTag(XmlElement& element, bool forRow = false);
    void EndTag(std::string_view name);
    bool AtEndTagAfterMisc();
    XmlElement& AddChild(XmlElement& parent, bool& empty);
    void Content(XmlElement& element, int depth);
    void RootStart();
    bool RootChildren();
    void DataItems();
    bool DataItem();
    void EstimateRows();
    std::shared_ptr<Recordset> Rest();

    const char* FPos;
    const char* FEnd;
    bool FFinal = true;
    bool FRootEnded = false;
    bool FDataEnded = false;
    // Decoded attribute values: of the elements kept until the end, and of the current row.
    std::deque<std::string> FKeptValues;
    std::deque<std::string> FRowValues;
    RowsetReader FReader;
    XmlElement FRoot;
    XmlElement* FData = nullptr;
    XmlElement FRow;
    // Rows read so far, and where in the text the first one started (for the estimate).
    int FRows = 0;
    size_t FFirstRowAt = 0;
    size_t FBufferOffset = 0;   // where the current buffer starts in the whole text
    const char* FBuffer = nullptr;
    size_t FExpectedRows = 0;
    size_t FExpectedBytes = 0;
};
