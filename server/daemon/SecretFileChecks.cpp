#include "SecretFileChecks.h"

#include "ParamKeyCreation.h"
#include "SecretFile.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace vqserverd {

namespace {

// A PEM key, or a config or password file, is far smaller.
constexpr qint64 MaxSecretFileSize = 1024 * 1024;

QString Refusal(const QString& path, const QString& what, SecretSharing sharing)
{
    const SecretFile file = ReadSecretFile(path, sharing, MaxSecretFileSize);
    return SecretFileRefusal(file, path, what, sharing);
}

// The passfile a libpq connection string or URI names ("passfile=FILE" as a keyword or as a
// URI parameter), empty when it names none.
QString PassfileOf(const QString& connection)
{
    static const QRegularExpression passfile(QStringLiteral("(?:^|[\\s?&])passfile\\s*=\\s*('[^']*'|[^\\s&]+)"));
    const QRegularExpressionMatch match = passfile.match(connection);
    if (!match.hasMatch())
        return QString();
    QString value = match.captured(1);
    if (value.startsWith(u'\''))
        value = value.mid(1, value.size() - 2);
    return value;
}

QString RefusedPasswordSource(const DaemonSettings& settings)
{
    if (settings.pg.isEmpty())
        return QString();
    const QString named = PassfileOf(settings.pg);
    if (!named.isEmpty()) {
        // The config tells where the password lies: nobody but the service may read or change it.
        for (const QString& config : settings.configFiles) {
            const QString refusal = Refusal(config, QStringLiteral("the config file"), SecretSharing::ServiceGroup);
            if (!refusal.isEmpty())
                return refusal;
        }
    }
    const QString passfile = named.isEmpty() ? qEnvironmentVariable("PGPASSFILE") : named;
    // libpq goes on without a password file that is not there; so does the service.
    if (passfile.isEmpty() || !QFileInfo::exists(passfile))
        return QString();
    // libpq takes a password file only when nobody but its owner may use it, so the service's
    // own file is the service user's.
    return Refusal(passfile, QStringLiteral("the password file"), SecretSharing::OwnerOnly);
}

QString RefusedParamKey(QString& warning)
{
    QString missingFile;
    const QString refusal = vqserver::CheckParamKeySetting(missingFile);
    if (!missingFile.isEmpty())
        warning = QStringLiteral("no parameter key in %1: mode-2 parameters are refused until it is there")
                      .arg(missingFile);
    return refusal;
}

} // namespace

std::string ReadTlsKey(const DaemonSettings& settings, QString& error)
{
    const SecretFile file = ReadSecretFile(settings.keyFile, SecretSharing::ServiceGroup, MaxSecretFileSize);
    error = SecretFileRefusal(file, settings.keyFile, QStringLiteral("the TLS key"), SecretSharing::ServiceGroup);
    return error.isEmpty() ? file.content.toStdString() : std::string();
}

QString RefusedSecretFile(const DaemonSettings& settings, QString& warning)
{
    const QString passwordSource = RefusedPasswordSource(settings);
    if (!passwordSource.isEmpty())
        return passwordSource;
    return RefusedParamKey(warning);
}

} // namespace vqserverd
