#pragma once
// Export macro of the host library (vq_hostlib): exports while the library itself is built,
// imports everywhere else.
#include <QtGlobal>

#if defined(VQ_HOSTLIB_BUILD)
#define VQ_HOSTLIB_EXPORT Q_DECL_EXPORT
#else
#define VQ_HOSTLIB_EXPORT Q_DECL_IMPORT
#endif
