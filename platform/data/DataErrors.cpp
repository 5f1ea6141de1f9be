/*
 * Stores the message also as UTF-8, which what() points into.
 */
#include "DataErrors.h"

EDataLayerError::EDataLayerError(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

const char* EDataLayerError::what() const noexcept
{
    return FUtf8.constData();
}
