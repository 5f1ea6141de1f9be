// Marker of the switch workspace's API. The workspace is a static library linked into the
// module library, whose only export is its entry, so the marker adds no visibility.
#pragma once

#include <QtGlobal>

#define VQ_WORKSPACE_EXPORT
