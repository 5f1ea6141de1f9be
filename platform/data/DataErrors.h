// The exceptions the data layer raises: EDatabaseError for data-set and record-set misuse,
// EVariantError for a variant that cannot be converted to the asked type.
#pragma once

#include "DataExport.h"
#include "Exception.h"

// Base of the data layer's errors; carries a one-line message for the user.
class VQ_DATA_EXPORT EDataLayerError : public Exception {
public:
    using Exception::Exception;
};

// Raised by data sets, fields and record sets ("Field 'X' not found", bad sort text, ...).
class VQ_DATA_EXPORT EDatabaseError : public EDataLayerError {
public:
    using EDataLayerError::EDataLayerError;
};

// Raised when a variant cannot be converted (a text that is no number, Null to a number).
class VQ_DATA_EXPORT EVariantError : public EDataLayerError {
public:
    using EDataLayerError::EDataLayerError;
};
