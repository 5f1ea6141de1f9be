#include "Vqiniutils.h"

#include "IniText_p.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString& IniFilenameOverride()
{
    static QString fileName;
    return fileName;
}

QString& ExecutablePathOverride()
{
    static QString path;
    return path;
}

std::optional<QString> ReadRawValue(const QString& fileName, const QString& section,
                                    const QString& key)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return IniText::Parse(file.readAll()).Value(section, key);
}

bool WriteRawValue(const QString& fileName, const QString& section, const QString& key,
                   const QString& value)
{
    QByteArray old;
    QFile existing(fileName);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return false;
        old = existing.readAll();
        existing.close();
    }
    IniText ini = IniText::Parse(old);
    if (!ini.SetValue(section, key, value))
        return false;
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = ini.ToBytes();
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

}  // namespace

bool ReadIniValue(const QString& fileName, const QString& section, const QString& key,
                  int& value)
{
    const std::optional<QString> raw = ReadRawValue(fileName, section, key);
    if (!raw)
        return false;
    bool ok = false;
    const int parsed = raw->toInt(&ok);
    if (!ok)
        return false;
    value = parsed;
    return true;
}

bool ReadIniValue(const QString& fileName, const QString& section, const QString& key,
                  bool& value)
{
    const std::optional<QString> raw = ReadRawValue(fileName, section, key);
    if (!raw)
        return false;
    bool ok = false;
    const int parsed = raw->toInt(&ok);
    if (ok) {
        value = parsed != 0;
        return true;
    }
    if (raw->compare(u"true", Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (raw->compare(u"false", Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    return false;
}

bool WriteIniValue(const QString& fileName, const QString& section, const QString& key,
                   int value)
{
    return WriteRawValue(fileName, section, key, QString::number(value));
}

bool WriteIniValue(const QString& fileName, const QString& section, const QString& key,
                   bool value)
{
    return WriteRawValue(fileName, section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString IniFilename()
{
    const QString& chosen = IniFilenameOverride();
    return chosen.isEmpty() ? IniFilenameFor(HostExecutablePath()) : chosen;
}

void SetIniFilename(const QString& fileName)
{
    IniFilenameOverride() = fileName;
}

QString HostExecutablePath()
{
    const QString& chosen = ExecutablePathOverride();
    if (!chosen.isEmpty())
        return chosen;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void SetHostExecutablePath(const QString& path)
{
    ExecutablePathOverride() = path;
}

QString IniFilenameFor(const QString& executablePath)
{
    const QFileInfo info(executablePath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot names a hidden file, not a suffix.
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString dir = executablePath.left(executablePath.size() - name.size());
    return dir + base + QStringLiteral(".ini");
}
