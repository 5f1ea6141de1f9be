#pragma once
// Base64 decoding of parameter values: the standard alphabet (A-Z, a-z, 0-9, "+", "/"),
// skipping every character outside it.
#include "vqServicesGlobal.h"

#include <QByteArray>
#include <QStringView>

// Decodes `text`, skipping every character outside the standard alphabet: line breaks, blanks,
// "=" and anything else, wherever they stand. The characters that remain are read as one
// stream of 6-bit groups; bits that do not fill a last byte are dropped, so a last group of
// 1, 2 or 3 characters gives 0, 1 or 2 bytes. The result equals QByteArray::fromBase64 with
// its default options on the Latin-1 form of the text.
VQ_SERVICES_EXPORT QByteArray DecodeBase64SkippingOthers(QStringView text);
