// What the ini fuzz targets share: the one file the fuzzer's bytes are written to, and the
// keys those bytes name. No libFuzzer-only code: the replay test builds the same targets.
#pragma once

#include "FuzzSupport.h"

#include "Vqiniutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace fuzz {

// A value no read can leave behind: a read that answers "not read" must leave it as it was.
constexpr int Untouched = -77777;

struct IniKey {
    QString section;
    QString key;
};

// In memory where the machine offers it: each input is a file, and a write of an ini file
// syncs it.
inline QString IniFolderPattern()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return base + QStringLiteral("/vq_fuzz_ini-XXXXXX");
}

inline const QString& IniFilePath()
{
    static QTemporaryDir* folder = new QTemporaryDir(IniFolderPattern());
    static const QString path = folder->filePath(QStringLiteral("host.ini"));
    return path;
}

inline void WriteIniFile(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(QFile::encodeName(IniFilePath()).constData(), "wb");
    FUZZ_CHECK(file != nullptr, "the fuzz file opens");
    FUZZ_CHECK(std::fwrite(data, 1, size, file) == size, "the fuzz file is written");
    std::fclose(file);
}

// The first `most` keys the file's lines name ("key=" under a "[section]" line), trimmed;
// the fuzzer decides what else such a name holds.
inline std::vector<IniKey> KeysNamedIn(const uint8_t* data, size_t size, size_t most)
{
    std::vector<IniKey> keys;
    QString section;
    const QStringList lines = Utf8Text(data, size).split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[') && line.contains(u']')) {
            section = line.mid(1, line.indexOf(u']') - 1).trimmed();
        } else if (const qsizetype equals = line.indexOf(u'='); equals > 0 && !section.isEmpty()) {
            keys.push_back({section, line.left(equals).trimmed()});
            if (keys.size() == most)
                break;
        }
    }
    return keys;
}

// The integer a key reads as; nothing when it says "not read" (having left the value alone).
inline std::optional<int> ReadIniInt(const IniKey& at)
{
    int value = Untouched;
    if (!ReadIniValue(IniFilePath(), at.section, at.key, value)) {
        FUZZ_CHECK(value == Untouched, "an integer not read leaves the value as it was");
        return std::nullopt;
    }
    return value;
}

inline bool SameIniKey(const IniKey& a, const IniKey& b)
{
    return a.section.compare(b.section, Qt::CaseInsensitive) == 0 && a.key.compare(b.key, Qt::CaseInsensitive) == 0;
}

} // namespace fuzz
