// Export macro of the data grid's shared library.
#pragma once

#include <QtCore/qglobal.h>

#if defined(VQ_GRID_BUILD)
#define VQ_GRID_EXPORT Q_DECL_EXPORT
#else
#define VQ_GRID_EXPORT Q_DECL_IMPORT
#endif
