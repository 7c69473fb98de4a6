/*
 * Turns each assertion into a record in the shared state and answers false, so the caller goes on
 * without a debugger.
 */
#include "StandIns/MaxSdk/AssertDialog.h"

#include "StandIns/MaxSdk/SdkState.h"

bool assert1(int line, const char* file, const char* function, const char* message)
{
    Talvor::MaxSdkDetail::CheckMainThread();
    // Null texts are stored as empty ones.
    Talvor::MaxSdkDetail::State().assertCalls.push_back(Talvor::AssertDialogCall{
        line, file != nullptr ? file : "", function != nullptr ? function : "", message != nullptr ? message : ""});
    return false;
}
