#pragma once

#include <QString>

/// A service that can tell the operator, in the station's words, who lacks access to what when it
/// refuses the station's login.
class RefusingService
{
public:
    virtual QString makeAuthErrorMessage() const = 0;

protected:
    ~RefusingService() = default;
};
