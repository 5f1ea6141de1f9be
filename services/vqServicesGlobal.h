#pragma once
// Marker of the module's host services' API. They are a static library linked into the module
// library, whose only export is its entry, so the marker adds no visibility.
#include <QtGlobal>

#define VQ_SERVICES_EXPORT
