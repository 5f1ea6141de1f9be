#pragma once
// Export marker of the module's host services, which are built into the module library.
#include <QtGlobal>

#if defined(VQ_SERVICES_BUILD)
#define VQ_SERVICES_EXPORT Q_DECL_EXPORT
#else
#define VQ_SERVICES_EXPORT Q_DECL_IMPORT
#endif
