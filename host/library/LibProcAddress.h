#pragma once
// Finding a function of a sibling shared library by the library's name, at run time.
#include "HostLibExport.h"

#include <QString>

#include <functional>

// Answers the address of function PROCNAME of library LIBNAME, or nullptr.
using LibProcResolver = std::function<QFunctionPointer(const QString& libName, const QString& procName)>;

// The address of PROCNAME in library LIBNAME, or nullptr when the library or the function is
// not there. LIBNAME may carry the Windows suffix ".dll" (any case); it is dropped and this
// platform's file of the library ("zoZuroze.dll" → "libzoZuroze.so") is looked for next to the
// running executable, then next to the host library itself, then on the loader's usual path.
// A library once found stays loaded.
VQ_HOSTLIB_EXPORT QFunctionPointer GetLibProcAddress(const QString& libName, const QString& procName);

// Replaces the look-up (tests simulate a missing library or function); an empty resolver
// restores the default one.
VQ_HOSTLIB_EXPORT void SetLibProcResolver(LibProcResolver resolver);
