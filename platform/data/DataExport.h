// Export macro of the data layer's shared library.
#pragma once

#include <QtCore/qglobal.h>

#if defined(VQ_DATA_BUILD)
#define VQ_DATA_EXPORT Q_DECL_EXPORT
#else
#define VQ_DATA_EXPORT Q_DECL_IMPORT
#endif
