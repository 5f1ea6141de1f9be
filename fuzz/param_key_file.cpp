// Fuzz target: the readers of the parameter key setting. The first byte picks the key file's
// mode, the rest is the file's content; the same content is then given as VQ_PARAM_KEY. A key
// file answers a key only when only its owner may use it, and then the key is its text without
// trailing line breaks; a refusal names the file; the variable's key is its text the same way.
#include "FuzzSupport.h"

#include "ParamKeySetting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

#include <sys/stat.h>

namespace {

// Modes a key file is found with: some leave it to its owner alone, the others do not.
constexpr mode_t Modes[] = {0600, 0400, 0640, 0604, 0660, 0644, 0666, 0700, 0610, 0601};

const QString& KeyFile()
{
    // Files in memory: every input writes one.
    static QTemporaryDir* folder = new QTemporaryDir(
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/vqfuzz-key-XXXXXX") : QString());
    static const QString path = folder->filePath(QStringLiteral("param.key"));
    return path;
}

bool WriteKeyFile(const QByteArray& content, mode_t mode)
{
    QFile file(KeyFile());
    ::chmod(QFile::encodeName(KeyFile()).constData(), 0600);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(KeyFile()).constData(), mode) == 0;
}

bool EndsWithLineBreak(const QByteArray& text)
{
    return !text.isEmpty() && (text.back() == '\n' || text.back() == '\r');
}

void CheckKey(const ParamKey& key, const QByteArray& content)
{
    FUZZ_CHECK(key.Ok() == key.error.isEmpty(), "a key or a reason, never both, never neither");
    if (!key.Ok())
        return;
    FUZZ_CHECK(key.key == ParamKeyText(content), "the key is the text without its trailing line breaks");
    FUZZ_CHECK(!EndsWithLineBreak(key.key), "no line break ends a key");
    FUZZ_CHECK(content.startsWith(key.key), "the key is the start of the text");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Without a key in the variable the setting falls back to the file: this target's own.
    qputenv("VQ_PARAM_KEY_FILE", QFile::encodeName(KeyFile()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const mode_t mode = Modes[data[0] % std::size(Modes)];
    const QByteArray content(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    FUZZ_CHECK(WriteKeyFile(content, mode), "the key file is written");

    const ParamKey fromFile = ReadParamKeyFile(KeyFile());
    CheckKey(fromFile, content);
    if (!fromFile.Ok())
        FUZZ_CHECK(fromFile.error.contains(KeyFile()), "a refusal names the file");
    if ((mode & 077) != 0)
        FUZZ_CHECK(!fromFile.Ok(), "a key file others may use gives no key");
    if (mode == 0600)
        FUZZ_CHECK(fromFile.Ok() == (content.size() <= 4096 && !ParamKeyText(content).isEmpty()),
                   "a key file only its owner may use gives its key unless it holds none or is too large");

    // The variable holds no zero byte: its text ends at the first one.
    const QByteArray variable = content.left(content.indexOf('\0') < 0 ? content.size() : content.indexOf('\0'));
    const QByteArray saved = qgetenv("VQ_PARAM_KEY");
    qputenv("VQ_PARAM_KEY", variable);
    const ParamKey fromVariable = ReadParamKey();
    qputenv("VQ_PARAM_KEY", saved);
    if (!ParamKeyText(variable).isEmpty()) {
        FUZZ_CHECK(fromVariable.Ok(), "a variable with a key gives it");
        CheckKey(fromVariable, variable);
    }
    return 0;
}
