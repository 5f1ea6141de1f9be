// Fuzz target: the host's ini files. The bytes are the file. Reads of the host's own keys and
// of the first section and key the file names either answer a value or say "not read", and
// "not read" leaves the caller's value as it was; an integer read also reads as the Boolean
// it stands for. A value written to the file's first key then reads back, and the file's
// other keys read as before.
#include "FuzzSupport.h"

#include "Vqiniutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr int Untouched = -77777;

struct IniKey {
    QString section;
    QString key;
};

// In memory where the machine offers it: a write of an ini file syncs it to disk, and the
// fuzzer writes one file per input.
QString TemporaryFolderPattern()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return base + QStringLiteral("/vq_fuzz_ini-XXXXXX");
}

const QString& FilePath()
{
    static QTemporaryDir* folder = new QTemporaryDir(TemporaryFolderPattern());
    static const QString path = folder->filePath(QStringLiteral("host.ini"));
    return path;
}

void WriteFile(const uint8_t* data, size_t size)
{
    QFile file(FilePath());
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the fuzz file opens");
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}

// The sections and keys the file's lines name, as a reader of ini files would see them
// (at most a few, in file order).
std::vector<IniKey> KeysNamedIn(const uint8_t* data, size_t size)
{
    std::vector<IniKey> keys;
    QString section;
    const QStringList lines = fuzz::Utf8Text(data, size).split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[') && line.contains(u']')) {
            section = line.mid(1, line.indexOf(u']') - 1).trimmed();
        } else if (const qsizetype equals = line.indexOf(u'='); equals > 0 && !section.isEmpty()) {
            keys.push_back({section, line.left(equals).trimmed()});
            if (keys.size() == 4)
                break;
        }
    }
    return keys;
}

std::optional<int> ReadInt(const IniKey& at)
{
    int value = Untouched;
    const bool read = ReadIniValue(FilePath(), at.section, at.key, value);
    if (!read) {
        FUZZ_CHECK(value == Untouched, "an integer not read leaves the value as it was");
        return std::nullopt;
    }
    return value;
}

std::optional<bool> ReadBool(const IniKey& at)
{
    for (const bool before : {false, true}) {
        bool value = before;
        if (!ReadIniValue(FilePath(), at.section, at.key, value)) {
            FUZZ_CHECK(value == before, "a Boolean not read leaves the value as it was");
            continue;
        }
        return value;
    }
    return std::nullopt;
}

void CheckRead(const IniKey& at)
{
    const std::optional<int> number = ReadInt(at);
    const std::optional<bool> flag = ReadBool(at);
    if (number) {
        FUZZ_CHECK(flag.has_value(), "an integer also reads as a Boolean");
        FUZZ_CHECK(*flag == (*number != 0), "an integer reads as the Boolean it stands for");
    }
    FUZZ_CHECK(ReadInt(at) == number, "reading twice answers the same");
}

void CheckWrite(const IniKey& target, const std::vector<IniKey>& others)
{
    std::vector<std::optional<int>> before;
    for (const IniKey& other : others)
        before.push_back(ReadInt(other));
    constexpr int Written = 4321;
    if (!WriteIniValue(FilePath(), target.section, target.key, Written))
        return;
    FUZZ_CHECK(ReadInt(target) == Written, "a value written reads back");
    for (size_t i = 0; i < others.size(); ++i) {
        const IniKey& other = others[i];
        const bool sameKey = other.section.compare(target.section, Qt::CaseInsensitive) == 0
            && other.key.compare(target.key, Qt::CaseInsensitive) == 0;
        if (!sameKey)
            FUZZ_CHECK(ReadInt(other) == before[i], "a write leaves the other keys as they read");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FilePath();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFile(data, size);
    const std::vector<IniKey> named = KeysNamedIn(data, size);
    std::vector<IniKey> keys = {{QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep")},
                                {QStringLiteral("TvqQuorvantelixForm"), QStringLiteral("SelectOption")}};
    keys.insert(keys.end(), named.begin(), named.end());
    for (const IniKey& key : keys)
        CheckRead(key);
    if (!named.empty())
        CheckWrite(named.front(), keys);
    else
        CheckWrite(keys.front(), keys);
    return 0;
}
