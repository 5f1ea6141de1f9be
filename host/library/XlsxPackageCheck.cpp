/*
 * Reads a finished xlsx file back and checks that it is a complete zip package. CheckXlsxPackage
 * finds the central directory from the end of the file, walks its entries and has each part
 * unpacked and compared with the size and checksum recorded there. XML parts must also end with
 * the closing tag of their root element. Parts are streamed in chunks, with only their beginning
 * and end kept, so a large sheet does not have to fit in memory. The first problem ends the check.
 */
#include "XlsxPackageCheck_p.h"

#include <QByteArray>
#include <QFile>

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Zip signatures as little-endian numbers: 0x04034b50 stands in the file as the bytes 50 4b 03 04,
// "PK" and two more.
constexpr uint32_t EndOfDirectorySignature = 0x06054b50;
constexpr uint32_t Zip64LocatorSignature = 0x07064b50;
constexpr uint32_t Zip64EndSignature = 0x06064b50;
constexpr uint32_t DirectoryEntrySignature = 0x02014b50;
constexpr uint32_t LocalHeaderSignature = 0x04034b50;
constexpr qint64 ChunkSize = 256 * 1024;
// The head has to reach the root element's name, and the tail has to hold its closing tag.
constexpr qsizetype HeadSize = 1024;
constexpr qsizetype TailSize = 256;

// Going through unsigned bytes keeps values from 0x80 up from being sign-extended, and reading
// byte by byte needs no alignment. The bytes 50 4b give 0x4b50.
uint16_t Le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(u[0] | (u[1] << 8));
}

uint32_t Le32(const char* p)
{
    return static_cast<uint32_t>(Le16(p)) | (static_cast<uint32_t>(Le16(p + 2)) << 16);
}

uint64_t Le64(const char* p)
{
    return static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}

struct Entry {
    QByteArray Name;
    uint16_t Method = 0;
    uint32_t Crc = 0;
    uint64_t CompressedSize = 0;
    uint64_t Size = 0;
    uint64_t LocalOffset = 0;
};

// May answer fewer bytes than asked for near the end of the file, and none after a failed seek, so
// callers compare the size they get.
QByteArray ReadAt(QFile& file, qint64 offset, qint64 length)
{
    if (offset < 0 || !file.seek(offset))
        return QByteArray();
    return file.read(length);
}

// The name of the root element of an XML text that begins with HEAD.
QByteArray RootName(const QByteArray& head)
{
    qsizetype at = 0;
    while ((at = head.indexOf('<', at)) >= 0) {
        const char next = at + 1 < head.size() ? head[at + 1] : '\0';
        // Declarations, comments and processing instructions begin with "<?" or "<!" and are
        // passed over. For a head of "<?xml version="1.0"?><worksheet xmlns=..." the answer is
        // "worksheet".
        if (next != '?' && next != '!') {
            qsizetype end = at + 1;
            while (end < head.size() && head[end] != ' ' && head[end] != '>' && head[end] != '/' && head[end] != '\r' &&
                   head[end] != '\n' && head[end] != '\t')
                ++end;
            return head.mid(at + 1, end - at - 1);
        }
        ++at;
    }
    return QByteArray();
}

bool IsXmlPart(const QByteArray& name)
{
    return name.endsWith(".xml") || name.endsWith(".rels");
}

// Inflates (or copies) one part and checks its size, checksum and, for XML, its last tag.
QString CheckEntry(QFile& file, const Entry& entry)
{
    const QByteArray local = ReadAt(file, static_cast<qint64>(entry.LocalOffset), 30);
    if (local.size() != 30 || Le32(local.constData()) != LocalHeaderSignature)
        return QStringLiteral("part %1 has no header").arg(QString::fromUtf8(entry.Name));
    // The data follows 30 fixed bytes, the name and the extra field. The lengths come from the
    // local header, as its extra field may differ from the directory's. With a 19-byte name and no
    // extra field at offset 0, the data begins at 49.
    qint64 offset = static_cast<qint64>(entry.LocalOffset) + 30 + Le16(local.constData() + 26) + Le16(local.constData() + 28);
    if (entry.Method != 0 && entry.Method != Z_DEFLATED)
        return QStringLiteral("part %1 is packed in an unknown way").arg(QString::fromUtf8(entry.Name));

    z_stream stream{};
    // Negative window bits select raw deflate data, as zip stores it without a zlib header.
    if (entry.Method == Z_DEFLATED && inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return QStringLiteral("cannot unpack");
    std::vector<unsigned char> out(ChunkSize);
    uint64_t remaining = entry.CompressedSize;
    uint64_t produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    QByteArray head, tail;
    // A stored part has no end mark of its own, so it counts as ended from the start; a deflated
    // one must reach Z_STREAM_END.
    bool ended = entry.Method == 0;
    // Both the stored and the inflated path pass their bytes through here, so checksum, size, head
    // and tail always describe the unpacked content.
    auto take = [&](const unsigned char* data, size_t length) {
        crc = crc32(crc, data, static_cast<uInt>(length));
        produced += length;
        const auto* chars = reinterpret_cast<const char*>(data);
        if (head.size() < HeadSize)
            head.append(chars, std::min<qsizetype>(HeadSize - head.size(), static_cast<qsizetype>(length)));
        tail.append(chars, static_cast<qsizetype>(length));
        if (tail.size() > TailSize)
            tail.remove(0, tail.size() - TailSize);
    };
    QString problem;
    while (remaining > 0 && problem.isEmpty()) {
        // A part of 600 KiB is read as 256, 256 and 88 KiB.
        const QByteArray in = ReadAt(file, offset, static_cast<qint64>(std::min<uint64_t>(remaining, ChunkSize)));
        if (in.isEmpty()) {
            problem = QStringLiteral("part %1 is cut off").arg(QString::fromUtf8(entry.Name));
            break;
        }
        offset += in.size();
        remaining -= static_cast<uint64_t>(in.size());
        if (entry.Method == 0) {
            take(reinterpret_cast<const unsigned char*>(in.constData()), static_cast<size_t>(in.size()));
            continue;
        }
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        stream.avail_in = static_cast<uInt>(in.size());
        while (stream.avail_in > 0 && !ended) {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) {
                problem = QStringLiteral("part %1 does not unpack").arg(QString::fromUtf8(entry.Name));
                break;
            }
            // What inflate left free in the buffer is subtracted, giving the bytes this call
            // produced.
            take(out.data(), out.size() - stream.avail_out);
            ended = status == Z_STREAM_END;
        }
    }
    // Problems inside the loop break out instead of returning, so that the inflate state is
    // released here in each case.
    if (entry.Method == Z_DEFLATED)
        inflateEnd(&stream);
    if (!problem.isEmpty())
        return problem;
    const QString name = QString::fromUtf8(entry.Name);
    // Compared with the directory's values rather than the local header's, which zip allows to be
    // zero when the sizes follow the data.
    if (!ended || produced != entry.Size || crc != entry.Crc)
        return QStringLiteral("part %1 is damaged").arg(name);
    if (IsXmlPart(entry.Name)) {
        const QByteArray root = RootName(head);
        const QByteArray last = tail.trimmed();
        // An ending of "/>" counts only when the whole part fits in the head, where the root
        // itself may be an empty element. In a longer part it would more likely be the end of a
        // child, with the root still open.
        const bool closed = !root.isEmpty() && (last.endsWith("</" + root + ">") ||
                                                (produced <= static_cast<uint64_t>(HeadSize) && last.endsWith("/>")));
        if (!closed)
            return QStringLiteral("part %1 is incomplete").arg(name);
    }
    return QString();
}

// The directory's place and size, from the end record (and its 64-bit form when present).
bool FindDirectory(QFile& file, uint64_t& offset, uint64_t& size, uint64_t& count)
{
    const qint64 fileSize = file.size();
    // The end record has 22 bytes and may be followed by a comment of up to 65535, so it begins
    // within the last 65557 bytes. The search runs backwards and takes the signature nearest the
    // end; a file shorter than 22 bytes never enters the loop.
    const qint64 searchFrom = std::max<qint64>(0, fileSize - (0xFFFF + 22));
    const QByteArray end = ReadAt(file, searchFrom, fileSize - searchFrom);
    for (qsizetype at = end.size() - 22; at >= 0; --at) {
        if (Le32(end.constData() + at) != EndOfDirectorySignature)
            continue;
        count = Le16(end.constData() + at + 10);
        size = Le32(end.constData() + at + 12);
        offset = Le32(end.constData() + at + 16);
        // Full 32-bit or 16-bit fields mean that the real values are in the 64-bit end record. A
        // locator of 20 bytes just before this record tells where that one is.
        if (offset == 0xFFFFFFFFu || count == 0xFFFFu) {
            // Read from the file and not from the buffer, since the locator may lie before the
            // part that was searched.
            const QByteArray locator = ReadAt(file, searchFrom + at - 20, 20);
            if (locator.size() != 20 || Le32(locator.constData()) != Zip64LocatorSignature)
                return false;
            const QByteArray record = ReadAt(file, static_cast<qint64>(Le64(locator.constData() + 8)), 56);
            if (record.size() != 56 || Le32(record.constData()) != Zip64EndSignature)
                return false;
            count = Le64(record.constData() + 32);
            size = Le64(record.constData() + 40);
            offset = Le64(record.constData() + 48);
        }
        return true;
    }
    return false;
}

// The 64-bit sizes and offset of an entry whose 32-bit fields are full.
void ApplyZip64Extra(Entry& entry, const char* extra, qsizetype length)
{
    // The extra field is a row of records, each with a 2-byte id, a 2-byte size and its data;
    // records with other ids are stepped over.
    qsizetype at = 0;
    while (at + 4 <= length) {
        const uint16_t id = Le16(extra + at);
        const uint16_t size = Le16(extra + at + 2);
        if (id == 0x0001) {
            qsizetype field = at + 4;
            auto next = [&](uint64_t& value) {
                // The 64-bit record holds only the values whose 32-bit fields are full, in a fixed
                // order, so the position moves on only when one is taken. If just the offset is
                // full, it is the first value in the record, and the calls below must keep their
                // order.
                if (value == 0xFFFFFFFFu && field + 8 <= at + 4 + size) {
                    value = Le64(extra + field);
                    field += 8;
                }
            };
            next(entry.Size);
            next(entry.CompressedSize);
            next(entry.LocalOffset);
            return;
        }
        at += 4 + size;
    }
}

}  // namespace

// Answers an empty string when all parts pass, else a phrase without the file's name.
QString CheckXlsxPackage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read back");
    uint64_t offset = 0, size = 0, count = 0;
    if (!FindDirectory(file, offset, size, count))
        return QStringLiteral("has no zip directory");
    const QByteArray directory = ReadAt(file, static_cast<qint64>(offset), static_cast<qint64>(size));
    if (static_cast<uint64_t>(directory.size()) != size)
        return QStringLiteral("has a cut-off zip directory");
    qsizetype at = 0;
    for (uint64_t i = 0; i < count; ++i) {
        // An entry has 46 fixed bytes, which must all be present before the fields below are read.
        if (at + 46 > directory.size() || Le32(directory.constData() + at) != DirectoryEntrySignature)
            return QStringLiteral("has a damaged zip directory");
        const char* p = directory.constData() + at;
        Entry entry;
        entry.Method = Le16(p + 10);
        entry.Crc = Le32(p + 16);
        entry.CompressedSize = Le32(p + 20);
        entry.Size = Le32(p + 24);
        const uint16_t nameLength = Le16(p + 28);
        const uint16_t extraLength = Le16(p + 30);
        const uint16_t commentLength = Le16(p + 32);
        entry.LocalOffset = Le32(p + 42);
        // The name and the extra field must lie inside the directory before they are read from it.
        if (at + 46 + nameLength + extraLength > directory.size())
            return QStringLiteral("has a damaged zip directory");
        entry.Name = QByteArray(p + 46, nameLength);
        // Has to come before CheckEntry, which relies on the real sizes and offset.
        ApplyZip64Extra(entry, p + 46 + nameLength, extraLength);
        const QString problem = CheckEntry(file, entry);
        if (!problem.isEmpty())
            return problem;
        at += 46 + nameLength + extraLength + commentLength;
    }
    // With no entries the loop finds nothing wrong, so an empty package is refused here.
    if (count == 0)
        return QStringLiteral("is empty");
    return QString();
}
