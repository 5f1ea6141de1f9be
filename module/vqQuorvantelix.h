// The module's one export: creates the switch workspace form for the host.
#pragma once

#include <QtGlobal>
#include <cstdint>

class QWidget;

#if defined(_WIN32) && !defined(_WIN64)
#define VQ_MODULE_CALL __stdcall
#else
#define VQ_MODULE_CALL
#endif

// Name the host resolves the export by.
inline constexpr const char* QuorvantelixExportName = "Quorvantelix";

// Signature of the export as the host resolves it.
using TQuorvantelixEntry = QWidget* (VQ_MODULE_CALL*)(const char16_t* text, std::int32_t number, std::int32_t* status);

extern "C" {
// Writes 0 to *status (when given) before anything else, then creates a new workspace form
// owned by the host's application object, not shown. text and number are not used.
Q_DECL_EXPORT QWidget* VQ_MODULE_CALL Quorvantelix(const char16_t* text, std::int32_t number, std::int32_t* status);
}
