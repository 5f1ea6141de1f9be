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
    std::vector<fuzz::IniKey> keys = fuzz::KeysNamedIn(data, size, 2);
    if (keys.empty())
        keys.push_back({QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep")});
    const fuzz::IniKey target = keys.back();
    // The other key, when the file names one that is not the target under another spelling.
    const bool hasOther = keys.size() == 2 && !fuzz::SameIniKey(keys.front(), target);
    const std::optional<int> otherBefore = hasOther ? fuzz::ReadIniInt(keys.front()) : std::nullopt;

    constexpr int Written = 4321;
    if (!WriteIniValue(fuzz::IniFilePath(), target.section, target.key, Written))
        return 0;
    FUZZ_CHECK(fuzz::ReadIniInt(target) == Written, "a value written reads back");
    if (hasOther)
        FUZZ_CHECK(fuzz::ReadIniInt(keys.front()) == otherBefore, "a write leaves the other key as it read");
    return 0;
}
