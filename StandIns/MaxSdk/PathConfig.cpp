/*
 * Answers folder and language queries from the shared host state through a single manager object
 * that holds no data itself.
 */
#include "StandIns/MaxSdk/PathConfig.h"

#include "StandIns/MaxSdk/SdkState.h"

using Talvor::MaxSdkDetail::State;

IPathConfigMgr* IPathConfigMgr::GetPathConfigMgr()
{
    static IPathConfigMgr manager;
    return &manager;
}

const wchar_t* IPathConfigMgr::GetDir(int id) const
{
    Talvor::MaxSdkDetail::ThrowIfFailing(Talvor::HostCall::Directories);
    const auto found = State().directories.find(id);
    // The pointer refers to the stored text, so callers must not free it.
    return found == State().directories.end() ? L"" : found->second.c_str();
}

MSTR MaxSDK::Util::GetLanguagePackDirName()
{
    return State().language;
}
