#pragma once
// Host notifications: functions registered for a code are called, in the order of registration, each
// time the host broadcasts that code. Main thread only.

namespace NotificationCodes
{
// Before a scene file is written.
inline constexpr int FilePreSave = 13;
} // namespace NotificationCodes

struct NotifyInfo
{
    int intcode = 0;
    void* callParam = nullptr;
};

using NOTIFYPROC = void (*)(void* param, NotifyInfo* info);

// Non-zero on success; a second registration of the same function, parameter and code is ignored.
int RegisterNotification(NOTIFYPROC proc, void* param, int code);
int UnRegisterNotification(NOTIFYPROC proc, void* param, int code);
void BroadcastNotification(int code, void* callParam = nullptr);
