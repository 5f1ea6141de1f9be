// Export marker of the switch workspace, which is built into the module library.
#pragma once

#include <QtGlobal>

#if defined(VQ_WORKSPACE_BUILD)
#define VQ_WORKSPACE_EXPORT Q_DECL_EXPORT
#else
#define VQ_WORKSPACE_EXPORT Q_DECL_IMPORT
#endif
