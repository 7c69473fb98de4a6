#pragma once
// The host's folders, looked up by id, and the language of its user interface.

#include "StandIns/MaxSdk/HostTypes.h"

namespace PathIds
{
// The folder that holds the plug-ins' settings files.
inline constexpr int PlugInConfiguration = 9;
// The host's own installation folder.
inline constexpr int HostRoot = 20;
} // namespace PathIds

class IPathConfigMgr
{
public:
    static IPathConfigMgr* GetPathConfigMgr();
    // The folder of the id (no closing separator); an empty text for an unknown id. Valid until changed.
    const wchar_t* GetDir(int id) const;
};

namespace MaxSDK::Util
{
// The name of the host's language pack, such as "en-US".
MSTR GetLanguagePackDirName();
} // namespace MaxSDK::Util
