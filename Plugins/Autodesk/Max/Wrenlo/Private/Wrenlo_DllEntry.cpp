/*
 * Connects the module to the host. DllMain records the module handle, its path and the main
 * thread; LibInitialize then runs StartUp, which needs those values to find the language module,
 * and builds the loggers. The query functions answer with fixed values or a cached string, and the
 * before-save callback runs a script that stamps the scene. Entry points that do real work go
 * through GuardEntryPoint, which is handed the answer to give when the body fails.
 */
#include "Plugins/Autodesk/Max/Wrenlo/Private/Wrenlo_DllEntry.h"

#include "Plugins/Autodesk/Max/Wrenlo/Private/BuildInfo.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/EntryPointGuard.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/HostAssertionHook.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/MaxScriptFunctions.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/PluginState.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/ResourceStrings.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/ScriptWriter.h"

#include <MaxScript.h>
#include <PathConfig.h>
#include <PluginEntry.h>

#include "NativeTools/AssertionHandler.h"
#include "NativeTools/DateTime.h"
#include "NativeTools/Environment.h"
#include "NativeTools/FileTools.h"
#include "NativeTools/Log/GlobalLogger.h"
#include "NativeTools/Log/LogMacros.h"
#include "NativeTools/Log/LoggerAggregator.h"
#include "NativeTools/Log/SystemDebugWriter.h"
#include "NativeTools/Log/TemplateFormatter.h"
#include "NativeTools/PathUtilities.h"
#include "NativeTools/Profiler.h"
#include "NativeTools/TextConversions.h"

#include <fmt/format.h>

#include <memory>
#include <mutex>

namespace Bridge = Talvor::Plugins::Autodesk::Max::Wrenlo;

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

void OnFilePreSave(void*, NotifyInfo*)
{
    // This runs inside the host's save. The 0 is there because the guard needs a result; nothing
    // here reads it.
    GuardEntryPoint("Stamping the scene before a save", 0,
                    []
                    {
                        WriteVersionFileProperty();
                        return 0;
                    });
}

void WriteVersionFileProperty()
{
    // The version is placed inside a quoted MAXScript string, so it must hold no quote or
    // backslash. A version of 1.2 gives: fileProperties.addProperty #custom "WrenloVersion" "1.2".
    const std::wstring script =
        fmt::format(L"fileProperties.addProperty #custom \"WrenloVersion\" \"{}\"", AnsiToWide(ProductVersion));
    ExecuteMAXScriptScript(script.c_str(), MAXScript::ScriptSource::Dynamic, false, nullptr, true);
}

bool ShouldAppendToLogFile(std::wstring_view path)
{
    return GetFileSize(path) < MaxAppendedLogFileSize;
}

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo

BOOL DllMain(HINSTANCE module, DWORD reason, void*)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    return Bridge::GuardEntryPoint("DllMain", TRUE,
                                   [module]
                                   {
                                       // Set first, because GetModuleFilePath reads it: with a
                                       // null handle Windows would give the path of the host's
                                       // executable.
                                       Bridge::ModuleHandle = module;
                                       // Strings come from the plug-in itself until a language
                                       // module is found.
                                       Bridge::ResourceModuleHandle = module;
                                       Bridge::ModulePath = Bridge::GetModuleFilePath(0);
                                       // Derived from ModulePath, so it has to follow that
                                       // assignment.
                                       Bridge::ModuleDirectory = Talvor::GetDirectoryWide(Bridge::ModulePath);
                                       DisableThreadLibraryCalls(Bridge::ModuleHandle);
                                       // ScriptWriter compares the calling thread with the id
                                       // recorded here before it touches the listener.
                                       Talvor::SetMainThreadId(0);
                                       return TRUE;
                                   });
}

namespace
{

void StartUp()
{
    using namespace Talvor;
    // Runs ahead of later lookups because GetResourceString keeps the first text it finds for an
    // id.
    Bridge::LoadLanguageResourceModule();

    static std::once_flag commonControls;
    std::call_once(commonControls, [] { InitCommonControls(); });

    RegisterNotification(Bridge::OnFilePreSave, nullptr, NotificationCodes::FilePreSave);

    GetProfiler()->AddNamespacePrefix("Talvor::Plugins::Autodesk::Max::Wrenlo");
    GetProfiler()->AddNamespacePrefix("Talvor::Plugins::Wrenlo");

    Bridge::ListenerLogger.AddModifier(Log::MakeTemplateFormatter(L"Wrenlo"));
    Bridge::ListenerLogger.AddWriter(std::make_shared<Plugins::Autodesk::Max::ScriptWriter>());

    const std::wstring logFilePath = JoinPathWide(GetTempDirectory(), Bridge::LogFileName);
    const std::wstring hostDirectory = IPathConfigMgr::GetPathConfigMgr()->GetDir(PathIds::HostRoot);

    Bridge::FileLogger.AddModifier();
    // The leading line break sets this run apart from earlier ones when the file is appended to.
    const std::string firstLine = fmt::format("\nLog starts on {}, Wrenlo {}, {}",
                                              WideToNarrowLatin1(DateTime::Now().Format(L"%Y-%m-%d %H:%M:%S")),
                                              Bridge::BuildLabel, WideToAnsi(hostDirectory));
    Bridge::FileLogger.AddWriter(logFilePath, Bridge::ShouldAppendToLogFile(logFilePath), firstLine);

    // Allocated once and not deleted, so it stays usable while static objects are destroyed at
    // process end.
    static Log::Logger* const debugLogger = []
    {
        auto* logger = new Log::Logger(Log::LogLevels::Verbose);
        logger->AddWriter(std::make_shared<Log::SystemDebugWriter>());
        logger->AddModifier();
        return logger;
    }();
    // Static because its address is handed to the global logger and must stay valid after StartUp
    // returns.
    static Log::LoggerAggregator combinedLogger(&Bridge::FileLogger, debugLogger, &Bridge::ListenerLogger);
    // Follows the set-up of the three loggers, so that the first message sent through it finds
    // their writers and modifiers in place.
    Log::SetGlobalLogger(&combinedLogger);

    GetAssertionHandler()->SetHook(Bridge::HostAssertionHook);

    Bridge::TestModeEnabled = IsFeatureEnabled("TestTools");
    if (Bridge::TestModeEnabled)
        TALVOR_LOG_INFO("Enabled test mode");
}

} // namespace

int LibInitialize()
{
    // A start-up that fails half way still answers TRUE: what it registered with the host before (the script
    // functions, the notification) lives in this module, which must therefore stay loaded.
    return Bridge::GuardEntryPoint("LibInitialize", TRUE,
                                   []
                                   {
                                       StartUp();
                                       return TRUE;
                                   });
}

int LibShutdown()
{
    // Start-up's loggers and registrations are left in place.
    return TRUE;
}

const wchar_t* LibDescription()
{
    return Bridge::GuardEntryPoint("LibDescription", L"",
                                   []
                                   {
                                       // Repeated here so that the description does not depend on
                                       // LibInitialize having run; the search itself happens once.
                                       Bridge::LoadLanguageResourceModule();
                                       return Bridge::GetResourceString(Bridge::ResourceModuleHandle,
                                                                        Bridge::DescriptionStringId,
                                                                        Bridge::ModuleHandle);
                                   });
}

int LibNumberClasses()
{
    return 0;
}

ClassDesc* LibClassDesc(int)
{
    // The answer is null for every index, in keeping with the count of 0 from LibNumberClasses.
    return Bridge::GuardEntryPoint("LibClassDesc", static_cast<ClassDesc*>(nullptr),
                                   []
                                   {
                                       Bridge::LoadLanguageResourceModule();
                                       return static_cast<ClassDesc*>(nullptr);
                                   });
}

ULONG LibVersion()
{
    return MakeHostVersionStamp(27000, 66, 0);
}

ULONG CanAutoDefer()
{
    return 0;
}
