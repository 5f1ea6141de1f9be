#include "vqQuorvantelix.h"

#include "vqQuorvantelixForm.h"

#include <TApplication.h>

extern "C" Q_DECL_EXPORT QWidget* VQ_MODULE_CALL Quorvantelix(const char16_t* /*text*/, std::int32_t /*number*/, std::int32_t* status)
{
    if (status != nullptr)
        *status = 0;
    // Errors raised while the form is made go to the host, which called us.
    return new TvqQuorvantelixForm(Application());
}
