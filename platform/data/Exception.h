// Exception: the one base of the errors that the platform, the host libraries and the server
// raise for the user to read (the data layer's own among them); the application object's
// default error report shows its message.
#pragma once

#include "DataExport.h"

#include <QByteArray>
#include <QString>
#include <exception>

class VQ_DATA_EXPORT Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override;

private:
    QString FMessage;
    QByteArray FUtf8;
};
