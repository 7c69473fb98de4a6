/*
 * Calls the plug-in's entry points, string lookup and log helper directly, as functions linked
 * into the test program, instead of finding them by name in a loaded module. Small files in the
 * test's own TEMP folder serve as language modules, logs and scenes. The fixture supplies a fresh
 * host and a captured log, but the panel pointer, the assertion hook and registered notifications
 * belong to the whole process. Tests that register a callback or set the hook therefore undo it
 * before they end.
 */
#include "Plugins/Autodesk/Max/Wrenlo/Tests/BridgeTestSupport.h"

#include "Plugins/Autodesk/Max/Wrenlo/Private/HostAssertionHook.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/MaxScriptFunctions.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/PluginState.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/ResourceStrings.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/Wrenlo_DllEntry.h"
#include "Plugins/Autodesk/Max/Wrenlo/TestHook/LoopbackServiceHook.h"

#include <Notifications.h>
#include <PathConfig.h>

#include "NativeTools/TextConversions.h"

#include <QtWidgets/QWidget>

#include <functional>

#include <fstream>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{
namespace
{

using Testing::BridgeTest;

TEST(LanguageModuleTest, TheModuleBesideThePluginIsNamedAfterTheHostLanguage)
{
    // The ending .dlo gives way to a dot, the language and .dll, so x.dlo with fr-FR becomes
    // x.fr-FR.dll. An empty result means that there is no language module: for exactly en-US,
    // where case counts, and for paths without that ending, down to ones shorter than the ending
    // itself.
    const struct
    {
        const wchar_t* modulePath;
        const wchar_t* language;
        const wchar_t* expected;
    } cases[] = {
        {L"/p/Wrenlo.dlo", L"de-DE", L"/p/Wrenlo.de-DE.dll"},
        {L"/p/Wrenlo.dlo", L"en-US", L""},
        {L"/p/Wrenlo.dlo", L"en-us", L"/p/Wrenlo.en-us.dll"},
        {L"/p/Wrenlo.so", L"fr-FR", L""},
        {L"a.dl", L"fr-FR", L""},
        {L"x.dlo", L"fr-FR", L"x.fr-FR.dll"},
        {L"", L"fr-FR", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetLanguageResourceModulePath(c.modulePath, c.language), c.expected) << c.modulePath;
}

class ResourceStringTest : public BridgeTest
{
protected:
    // Writes lines of id, tab and text and loads them as data only, so no code runs. The stream
    // closes at the end of its statement, before the file is loaded.
    HMODULE Module(const std::string& name, const std::string& lines)
    {
        const auto path = TempFolder() / name;
        std::ofstream(path) << lines;
        return LoadLibraryExW(path.wstring().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
};

TEST_F(ResourceStringTest, TextsComeFromThePrimaryModuleThenTheFallbackAndAreCachedEvenWhenEmpty)
{
    const std::string longText(300, 'x');
    HMODULE language = Module("x.de-DE.dll", "101\tSprache\n");
    HMODULE plugin = Module("x.dlo", "101\tLanguage\n102\tPlug-in only\n103\t" + longText + "\n");

    // Id 101 is in both modules and the primary one wins; 102 is only in the fallback. A null
    // primary module is allowed and goes straight to the fallback.
    EXPECT_STREQ(GetResourceString(language, 101, plugin), L"Sprache");
    EXPECT_STREQ(GetResourceString(language, 102, plugin), L"Plug-in only");
    EXPECT_EQ(std::wstring(GetResourceString(nullptr, 103, plugin)), std::wstring(longText.begin(), longText.end()));
    const wchar_t* missing = GetResourceString(language, 104, plugin);
    EXPECT_STREQ(missing, L"");
    // Compares pointers, not text: the second request must return the very same cached string,
    // even though the first found nothing.
    EXPECT_EQ(GetResourceString(language, 104, plugin), missing);
    // The whole text of 300 characters comes back although 16 is passed, so that number must not
    // cut it short.
    EXPECT_EQ(LoadStringFromModule(plugin, 103, 16).size(), 300u);
}

TEST_F(BridgeTest, TheLogFileIsAppendedToBelowAMillionBytes)
{
    const auto path = TempFolder() / "log.txt";
    // The file does not exist yet, and a missing log counts as one to append to.
    EXPECT_TRUE(ShouldAppendToLogFile(path.wstring()));
    // The limit itself already starts a new log: 999999 bytes are appended to, 1000000 are not.
    // Opening the stream truncates the file, so each pass has exactly the given size.
    for (const auto& [size, append] : {std::pair{999999, true}, std::pair{1000000, false}, std::pair{1000001, false}})
    {
        std::ofstream(path, std::ios::binary) << std::string(static_cast<std::size_t>(size), 'a');
        EXPECT_EQ(ShouldAppendToLogFile(path.wstring()), append) << size;
    }
}

TEST_F(BridgeTest, TheHostFindsTheExportsItExpects)
{
    EXPECT_EQ(LibVersion(), 0x69784200u);
    EXPECT_EQ(LibNumberClasses(), 0);
    EXPECT_EQ(LibClassDesc(0), nullptr);
    EXPECT_EQ(CanAutoDefer(), 0u);
    EXPECT_EQ(LibShutdown(), TRUE);
    // Zero means refused: a host that is not loopback, a loopback address with a path after the
    // port, and a null pointer.
    EXPECT_EQ(WrenloUseLoopbackService("https://elsewhere.example"), 0);
    EXPECT_EQ(WrenloUseLoopbackService("http://127.0.0.1:80/path"), 0);
    EXPECT_EQ(WrenloUseLoopbackService(nullptr), 0);
}

TEST_F(BridgeTest, BeforeEverySaveTheSceneGetsTheVersionProperty)
{
    // Registered by hand because this test does not call LibInitialize. The same function,
    // parameter and code are needed to unregister it, or saves in later tests would call it again.
    RegisterNotification(OnFilePreSave, nullptr, NotificationCodes::FilePreSave);
    const auto scene = TempFolder() / "scene.max";
    ASSERT_TRUE(Host().SaveScene(scene.wstring()));
    UnRegisterNotification(OnFilePreSave, nullptr, NotificationCodes::FilePreSave);
    EXPECT_EQ(MaxSdkControl::ReadSavedFileProperty(scene.wstring(), L"WrenloVersion"), MSTR(L"0.1.3.34414"));
}

// Each entry point that the host calls meets a host whose calls fail: the failure is logged and shown in the
// host's assertion dialog, and nothing but the host's own script error reaches the host.
TEST_F(BridgeTest, AFailureInsideAnEntryPointIsReportedAndNeverReachesTheHost)
{
    const AssertionHook previousHook = GetAssertionHandler()->SetHook(HostAssertionHook);
    TestModeEnabled = false;
    const auto scene = TempFolder() / "scene.max";
    // Each case breaks one kind of host call that its entry point depends on, and the report is
    // the entry point's own text followed by the host's message. LibInitialize still returns TRUE
    // and the save still succeeds; only the script function passes the failure on, as a script
    // error.
    const struct
    {
        const char* report;
        HostCall failing;
        std::function<void()> call;
    } cases[] = {
        {"LibInitialize failed: the host is in trouble", HostCall::Notifications,
         [] { EXPECT_EQ(LibInitialize(), TRUE); }},
        {"Stamping the scene before a save failed: the host is in trouble", HostCall::Scripts,
         [&] { EXPECT_TRUE(Host().SaveScene(scene.wstring())); }},
        {"WlShowDialog failed: the host is in trouble", HostCall::Directories,
         [] { EXPECT_FALSE(ExecuteMAXScriptScript(L"WlShowDialog()", MAXScript::ScriptSource::Dynamic)); }},
    };
    RegisterNotification(OnFilePreSave, nullptr, NotificationCodes::FilePreSave);
    // The panel is built afresh, so that the script function asks the host for its folders.
    if (TheDialogWidget)
        delete TheDialogWidget->parentWidget();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.report);
        // Both resets come before the failure is set up, so the single dialog call expected below
        // can only come from this case.
        Host().Reset();
        GetAssertionHandler()->Reset();
        Host().FailHostCall(c.failing, "the host is in trouble");
        Host().CallPlugin(c.call);
        EXPECT_EQ(Host().EscapedExceptions(), 0);
        EXPECT_NE(LoggedText().find(Utf8ToUtf16(c.report)), std::wstring::npos) << Utf16ToUtf8(LoggedText());
        ASSERT_EQ(Host().AssertDialogCalls().size(), 1u);
        EXPECT_EQ(Host().AssertDialogCalls()[0].message, std::string("Assert failed: ") + c.report);
    }
    // Nothing resets the host after the loop, so this reads the output of the last case. The
    // WlShowDialog case has to stay last.
    EXPECT_NE(Host().ListenerText().find(L"-- Error in line 1: WlShowDialog failed: the host is in trouble"),
              MSTR::npos);
    // The failed attempt must not leave a half-built panel behind for the next call to find.
    EXPECT_TRUE(TheDialogWidget.isNull());
    UnRegisterNotification(OnFilePreSave, nullptr, NotificationCodes::FilePreSave);
    GetAssertionHandler()->SetHook(previousHook);
    GetAssertionHandler()->Reset();
}

} // namespace
} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
