/*
 * Replaces the application's exception handler and puts the saved one back, so nested captures
 * must end in reverse order.
 */
#include "CapturedErrors.h"

CapturedErrors::CapturedErrors() : FSaved(Application()->OnException())
{
    Application()->SetOnException(TApplication::TExceptionEvent([this](QObject*, std::exception_ptr error) {
        FMessages.push_back(TApplication::ExceptionMessage(error));
    }));
}

CapturedErrors::~CapturedErrors()
{
    Application()->SetOnException(FSaved);
}
