// Exception: the base of the errors that the platform and the host libraries raise for the
// user to read; the application object's default error report shows its message.
#pragma once

#include "UiExport.h"

#include <QByteArray>
#include <QString>
#include <exception>

class VQ_UI_EXPORT Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override;

private:
    QString FMessage;
    QByteArray FUtf8;
};
