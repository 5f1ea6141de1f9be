// Export macro of the window-class layer's shared library (vq_ui).
#pragma once

#include <QtCore/qglobal.h>

#if defined(VQ_UI_BUILD)
#define VQ_UI_EXPORT Q_DECL_EXPORT
#else
#define VQ_UI_EXPORT Q_DECL_IMPORT
#endif
