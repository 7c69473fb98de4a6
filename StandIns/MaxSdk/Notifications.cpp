/*
 * Keeps the host's notification receivers in one list in the shared state and calls those whose
 * code matches a broadcast. Function, parameter and code together identify an entry, so one
 * function can be registered several times with different parameters and must be unregistered with
 * the same three values.
 */
#include "StandIns/MaxSdk/Notifications.h"

#include "StandIns/MaxSdk/SdkState.h"

#include <algorithm>

using Talvor::MaxSdkDetail::Registration;
using Talvor::MaxSdkDetail::State;

namespace
{
auto FindRegistration(NOTIFYPROC proc, void* param, int code)
{
    auto& registrations = State().registrations;
    return std::find_if(registrations.begin(), registrations.end(),
                        [&](const Registration& r) { return r.proc == proc && r.param == param && r.code == code; });
}
} // namespace

int RegisterNotification(NOTIFYPROC proc, void* param, int code)
{
    Talvor::MaxSdkDetail::CheckMainThread();
    Talvor::MaxSdkDetail::ThrowIfFailing(Talvor::HostCall::Notifications);
    if (proc == nullptr)
        return 0;
    if (FindRegistration(proc, param, code) == State().registrations.end())
        State().registrations.push_back(Registration{proc, param, code});
    return 1;
}

int UnRegisterNotification(NOTIFYPROC proc, void* param, int code)
{
    const auto found = FindRegistration(proc, param, code);
    if (found == State().registrations.end())
        return 0;
    // Erasing keeps the order of the remaining entries, and so the order of their calls.
    State().registrations.erase(found);
    return 1;
}

void BroadcastNotification(int code, void* callParam)
{
    Talvor::MaxSdkDetail::CheckMainThread();
    // A copy: a receiver may register or unregister while it is called.
    const std::vector<Registration> registrations = State().registrations;
    // A receiver unregistered during the broadcast is still called in it; one added is first
    // called in the next.
    for (const Registration& registration : registrations)
        if (registration.code == code)
        {
            // Made anew for each receiver, so that changes one makes to it do not reach the next.
            NotifyInfo info{code, callParam};
            Talvor::MaxSdkDetail::CallIntoPlugin([&] { registration.proc(registration.param, &info); }, false);
        }
}
