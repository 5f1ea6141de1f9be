#pragma once
// Captures the errors that reach the application's default error report while alive, so that
// a test can say which errors a user would have been shown.
#include "TApplication.h"

#include <QString>

#include <vector>

class CapturedErrors {
public:
    CapturedErrors();
    ~CapturedErrors();
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;

    int Count() const { return static_cast<int>(FMessages.size()); }
    const std::vector<QString>& Messages() const { return FMessages; }

private:
    TApplication::TExceptionEvent FSaved;
    std::vector<QString> FMessages;
};
