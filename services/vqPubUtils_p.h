#pragma once
// Not API: the parameter services' process-wide state, reachable for the module's tests only.
#include "vqServicesGlobal.h"

// Forgets the table of encrypted parameters and the key-setting report, as at module load.
VQ_SERVICES_EXPORT void ResetEncryptedParamsForTests();
