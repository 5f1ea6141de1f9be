// Fuzz target: the host's ini files. The bytes are the file. Reads of the first two keys the
// file's lines name (the host's own key when they name none) answer a value or say "not read", and
// "not read" leaves the caller's value as it was; an integer read also reads as the Boolean
// it stands for. A value written to the last of those keys then reads back (when the write
// took the name), and the other keys read as before.
#include "FuzzSupport.h"

#include "Vqiniutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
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
    std::FILE* file = std::fopen(QFile::encodeName(FilePath()).constData(), "wb");
    FUZZ_CHECK(file != nullptr, "the fuzz file opens");
    FUZZ_CHECK(std::fwrite(data, 1, size, file) == size, "the fuzz file is written");
    std::fclose(file);
}

// The sections and keys the file's lines name, as a reader of ini files would see them
// (at most two, in file order).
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
            if (!line.startsWith(u';') && !line.startsWith(u'#') && !line.startsWith(u'[') && !line.startsWith(QChar(0xFEFF))) keys.push_back({section, line.left(equals).trimmed()});
            if (keys.size() == 2)
                break;
        }
    }
    return keys;
}

std::optional<int> ReadInt(const IniKey& at)
{
    int value = Untouched;
    if (!ReadIniValue(FilePath(), at.section, at.key, value)) {
        FUZZ_CHECK(value == Untouched, "an integer not read leaves the value as it was");
        return std::nullopt;
    }
    return value;
}

// What a key reads as: an integer, and a Boolean (true going in, so "not read" shows).
struct KeyReading {
    std::optional<int> number;
    std::optional<bool> flag;
};

KeyReading CheckRead(const IniKey& at)
{
    KeyReading reading{ReadInt(at), std::nullopt};
    bool flag = true;
    if (ReadIniValue(FilePath(), at.section, at.key, flag))
        reading.flag = flag;
    else
        FUZZ_CHECK(flag, "a Boolean not read leaves the value as it was");
    if (reading.number) {
        FUZZ_CHECK(reading.flag.has_value(), "an integer also reads as a Boolean");
        FUZZ_CHECK(*reading.flag == (*reading.number != 0), "an integer reads as the Boolean it stands for");
    }
    return reading;
}

bool SameKey(const IniKey& a, const IniKey& b)
{
    return a.section.compare(b.section, Qt::CaseInsensitive) == 0 && a.key.compare(b.key, Qt::CaseInsensitive) == 0;
}

void CheckWrite(const IniKey& target, const std::vector<IniKey>& keys, const std::vector<KeyReading>& before)
{
    constexpr int Written = 4321;
    if (!WriteIniValue(FilePath(), target.section, target.key, Written))
        return;
    FUZZ_CHECK(ReadInt(target) == Written, "a value written reads back");
    for (size_t i = 0; i < keys.size(); ++i)
        if (!SameKey(keys[i], target))
            FUZZ_CHECK(ReadInt(keys[i]) == before[i].number, "a write leaves the other keys as they read");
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
    std::vector<IniKey> keys = KeysNamedIn(data, size);
    if (keys.empty())
        keys.push_back({QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep")});
    std::vector<KeyReading> readings;
    for (const IniKey& key : keys)
        readings.push_back(CheckRead(key));
    CheckWrite(keys.back(), keys, readings);
    return 0;
}
