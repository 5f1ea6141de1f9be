// Fuzz target: reading the host's ini files. The bytes are the file. Reads of the host's own
// key ("AccountDateStep" of "SysInfo") and of the first key the file's lines name answer a
// value or say "not read"; "not read" leaves the caller's value as it was; an integer read
// also reads as the Boolean it stands for.
#include "IniFuzzFile.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using fuzz::IniKey;

void CheckRead(const IniKey& at)
{
    const std::optional<int> number = fuzz::ReadIniInt(at);
    std::optional<bool> flag;
    bool value = true;   // true going in, so that a read of "false" shows
    if (ReadIniValue(fuzz::IniFilePath(), at.section, at.key, value))
        flag = value;
    else
        FUZZ_CHECK(value, "a Boolean not read leaves the value as it was");
    if (number) {
        FUZZ_CHECK(flag.has_value(), "an integer also reads as a Boolean");
        FUZZ_CHECK(*flag == (*number != 0), "an integer reads as the Boolean it stands for");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::IniFilePath();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteIniFile(data, size);
    std::vector<IniKey> keys = {{QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep")}};
    const std::vector<IniKey> named = fuzz::KeysNamedIn(data, size, 1);
    keys.insert(keys.end(), named.begin(), named.end());
    for (const IniKey& key : keys)
        CheckRead(key);
    return 0;
}
