// The calling thread's last system error and the system's text for an error code.
#pragma once

#include <string>

namespace Talvor::Platform
{

int GetLastSystemError();
void SetLastSystemError(int code);
// The system's message for the code, without a closing line break; empty when the system has none.
std::string GetSystemErrorMessage(int code);

} // namespace Talvor::Platform
