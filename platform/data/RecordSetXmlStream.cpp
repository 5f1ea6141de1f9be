// Reading record-set XML piece by piece. The text up to the data element's start tag is kept
// (the elements read there point into it, and rows resolve their names against them); after it
// only the row that a piece cut in two is kept, so a large answer is never whole in memory.
#include "RecordSetXml.h"
#include "RecordSetXmlScanner_p.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The least text gathered before the head is read again after a try that found it unfinished.
constexpr size_t kHeadStep = 4096;
// What may follow the data element: the root's end tag and comments. More is no plain document.
constexpr size_t kMostRestBytes = size_t{1} << 20;

// Items end at ASCII bytes, so pieces of valid UTF-8 cut there are valid on their own.
void CheckUtf8(const char* begin, const char* end)
{
    if (!QByteArrayView(begin, end - begin).isValidUtf8()) throw NotForScanner();
}

}  // namespace

struct RecordSetXmlStream::State {
    enum class Phase { Head, Rows, Rest, Done, Stopped };

    Phase phase = Phase::Head;
    size_t expectedRows = 0;
    size_t expectedBytes = 0;
    std::unique_ptr<RecordSetXmlScanner> scanner;
    std::string head;      // the text from its start to (a little beyond) the data's start tag
    size_t nextHeadTry = kHeadStep;
    std::string carry;     // the item of the data that the last piece ended in
    size_t nextCarryTry = 0;
    std::string rest;      // the text after the data element
    size_t received = 0;   // bytes received before the piece being read
    std::shared_ptr<Recordset> recordset;

    std::unique_ptr<RecordSetXmlScanner> NewScanner() const
    {
        auto scanner = std::make_unique<RecordSetXmlScanner>(nullptr, 0);
        scanner->ExpectRows(expectedRows);
        scanner->ExpectBytes(expectedBytes);
        return scanner;
    }

    // Runs STEP; true when it read, false when it stopped the reader.
    template <typename Step>
    bool StopsOnFailure(const Step& step)
    {
        try {
            step();
            return true;
        } catch (const NotForScanner&) {
        } catch (const RecordSetLoadError&) {
        } catch (const std::bad_alloc&) {
        }
        Stop();
        return false;
    }

    void Stop()
    {
        phase = Phase::Stopped;
        scanner.reset();
        recordset.reset();
        std::string().swap(head);
        std::string().swap(carry);
        std::string().swap(rest);
    }

    // Gathers the head and reads it once enough came; answers how much of PIECE it took.
    size_t FeedHead(std::string_view piece)
    {
        // A try that found the head unfinished set the next one beyond what is gathered.
        const size_t take = std::min(piece.size(), nextHeadTry - head.size());
        head.append(piece.data(), take);
        if (head.size() >= nextHeadTry) TryHead();
        return take;
    }

    void TryHead()
    {
        std::unique_ptr<RecordSetXmlScanner> reading = NewScanner();
        const char* const begin = head.data();
        const char* const end = begin + head.size();
        bool open = false;
        try {
            open = reading->ReadHead(begin, end, false);
        } catch (const NeedMoreText&) {
            nextHeadTry = std::max(head.size() * 2, head.size() + kHeadStep);
            return;
        }
        const char* after = reading->Position();
        CheckUtf8(begin, after);
        scanner = std::move(reading);
        if (!open) {
            phase = Phase::Rest;
            rest.assign(after, static_cast<size_t>(end - after));
            return;
        }
        phase = Phase::Rows;
        FeedRows(std::string_view(after, static_cast<size_t>(end - after)), static_cast<size_t>(after - begin));
    }

    // Reads the rows of PIECE, which starts at OFFSET of the text; takes all of it. An item cut
    // by the end of a piece is read again only once its bytes have doubled since the last try,
    // so that however small the pieces, each byte is read a few times at most.
    void FeedRows(std::string_view piece, size_t offset)
    {
        size_t at = 0;
        if (!carry.empty()) {
            size_t before = carry.size();   // of the unfinished item, from earlier pieces
            size_t carryOffset = offset - before;
            for (;;) {
                // On to the next '>' at least, and at least doubling.
                const void* close = std::memchr(piece.data() + at, '>', piece.size() - at);
                size_t want = close ? static_cast<size_t>(static_cast<const char*>(close) - (piece.data() + at)) + 1 : piece.size() - at;
                want = std::min(std::max(want, carry.size()), piece.size() - at);
                carry.append(piece.data() + at, want);
                at += want;
                if (carry.size() < nextCarryTry) {
                    if (at == piece.size()) return;
                    continue;
                }
                const char* const begin = carry.data();
                const char* const end = begin + carry.size();
                const char* stop = scanner->ReadRows(begin, end, false, carryOffset);
                CheckUtf8(begin, stop);
                if (scanner->DataEnded()) {
                    phase = Phase::Rest;
                    rest.assign(stop, static_cast<size_t>(end - stop));
                    std::string().swap(carry);
                    return FeedRest(piece.substr(at));
                }
                const size_t done = static_cast<size_t>(stop - begin);
                if (done >= before) {
                    // The unfinished item starts in this piece: read on from there.
                    at = done - before;
                    carry.clear();
                    break;
                }
                if (done > 0) {
                    carry.erase(0, done);
                    before -= done;
                    carryOffset += done;
                }
                nextCarryTry = carry.size() * 2;
                if (at == piece.size()) return;
            }
        }
        const char* const begin = piece.data() + at;
        const char* const end = piece.data() + piece.size();
        const char* stop = scanner->ReadRows(begin, end, false, offset + at);
        CheckUtf8(begin, stop);
        if (scanner->DataEnded()) {
            phase = Phase::Rest;
            return FeedRest(std::string_view(stop, static_cast<size_t>(end - stop)));
        }
        carry.assign(stop, static_cast<size_t>(end - stop));
        nextCarryTry = carry.size() * 2;
    }

    void FeedRest(std::string_view piece)
    {
        if (rest.size() + piece.size() > kMostRestBytes) throw NotForScanner();
        rest.append(piece.data(), piece.size());
    }

    void Read(std::string_view piece)
    {
        size_t at = 0;
        while (at < piece.size()) {
            const std::string_view left = piece.substr(at);
            switch (phase) {
            case Phase::Head: at += FeedHead(left); break;
            case Phase::Rows: FeedRows(left, received + at); at = piece.size(); break;
            case Phase::Rest: FeedRest(left); at = piece.size(); break;
            case Phase::Done:
            case Phase::Stopped: return;
            }
        }
        received += piece.size();
    }

    void End()
    {
        switch (phase) {
        case Phase::Head: {
            const char* const begin = head.data();
            const char* const end = begin + head.size();
            CheckUtf8(begin, end);
            scanner = NewScanner();
            scanner->ReadHead(begin, end, true);
            recordset = scanner->ReadRest(scanner->Position(), end);
            break;
        }
        case Phase::Rows: {
            const char* const begin = carry.data();
            const char* const end = begin + carry.size();
            CheckUtf8(begin, end);
            const char* stop = scanner->ReadRows(begin, end, true, received - carry.size());
            recordset = scanner->ReadRest(stop, end);
            break;
        }
        case Phase::Rest:
            CheckUtf8(rest.data(), rest.data() + rest.size());
            recordset = scanner->ReadRest(rest.data(), rest.data() + rest.size());
            break;
        case Phase::Done:
        case Phase::Stopped: throw NotForScanner();
        }
        scanner.reset();
        std::string().swap(head);
        std::string().swap(carry);
        std::string().swap(rest);
        phase = Phase::Done;
    }
};

RecordSetXmlStream::RecordSetXmlStream() : d(std::make_unique<State>()) {}

RecordSetXmlStream::~RecordSetXmlStream() = default;

void RecordSetXmlStream::ExpectRows(size_t rows)
{
    d->expectedRows = rows;
    if (d->scanner) d->scanner->ExpectRows(rows);
}

void RecordSetXmlStream::ExpectBytes(size_t bytes)
{
    d->expectedBytes = bytes;
    if (d->scanner) d->scanner->ExpectBytes(bytes);
}

bool RecordSetXmlStream::Append(std::string_view piece)
{
    // Nothing is read after the end, and what was read stays.
    if (d->phase == State::Phase::Stopped || d->phase == State::Phase::Done) return false;
    return d->StopsOnFailure([&] { d->Read(piece); });
}

bool RecordSetXmlStream::Finish()
{
    if (d->phase == State::Phase::Done) return d->recordset != nullptr;
    if (d->phase == State::Phase::Stopped) return false;
    return d->StopsOnFailure([&] { d->End(); });
}

bool RecordSetXmlStream::Stopped() const
{
    return d->phase == State::Phase::Stopped;
}

std::shared_ptr<Recordset> RecordSetXmlStream::TakeRecordset()
{
    return std::move(d->recordset);
}
