// Fuzz target: writing a value into the host's ini files. The bytes are the file. A value
// written to the last of the first two keys its lines name (the host's own key when they name
// none) reads back whenever the write took the name, and the other key reads as before.
#include "IniFuzzFile.h"

#include <cstdint>
#include <optional>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::IniFilePath();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteIniFile(data, size);
    std::vector<fuzz::IniKey> keys = fuzz::KeysNamedIn(data, size);
    if (keys.empty())
        keys.push_back({QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep")});
    std::vector<std::optional<int>> before;
    for (const fuzz::IniKey& key : keys)
        before.push_back(fuzz::ReadIniInt(key));

    constexpr int Written = 4321;
    const fuzz::IniKey& target = keys.back();
    if (!WriteIniValue(fuzz::IniFilePath(), target.section, target.key, Written))
        return 0;
    FUZZ_CHECK(fuzz::ReadIniInt(target) == Written, "a value written reads back");
    for (size_t i = 0; i < keys.size(); ++i)
        if (!fuzz::SameIniKey(keys[i], target))
            FUZZ_CHECK(fuzz::ReadIniInt(keys[i]) == before[i], "a write leaves the other keys as they read");
    return 0;
}
