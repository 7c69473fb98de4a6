/*
 * Gives each bridge test a freshly reset host, its own temporary folder and a log capture, and
 * offers queries on what the test left there. SetUp points TEMP at the folder; TearDown restores
 * TEMP and removes the folder.
 */
#include "Plugins/Autodesk/Max/Wrenlo/Tests/BridgeTestSupport.h"

#include "NativeTools/DynamicLibrary.h"
#include "NativeTools/Environment.h"
#include "NativeTools/ProcessInfo.h"

namespace Talvor::Testing
{

void BridgeTest::SetUp()
{
    Host().Reset();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test processes running side by side out of each other's folders.
    std::string name = "maxbridge-" + std::string(test->test_suite_name()) + "-" + test->name() + "-" +
                       std::to_string(GetCallingProcessId());
    // Names of parameterised tests contain '/', which would otherwise split the name into nested
    // folders.
    for (char& c : name)
        if (c == '/')
            c = '_';
    // Read once: the tests change TEMP, which the standard library reads too.
    static const std::filesystem::path base = std::filesystem::temp_directory_path();
    tempFolder_ = base / name;
    std::filesystem::remove_all(tempFolder_);
    std::filesystem::create_directories(tempFolder_);
    savedTemp_ = GetEnvironmentString("TEMP");
    // Gives TearDown a usable value to restore when TEMP was unset or empty.
    if (savedTemp_.empty())
        savedTemp_ = base.string();
    SetEnvironmentString("TEMP", tempFolder_.string());

    log_ = std::make_unique<LogCapture>(Log::LogLevels::Verbose);
}

void BridgeTest::TearDown()
{
    // The host is reset while the log capture is still in place.
    Host().Reset();
    log_.reset();
    SetEnvironmentString("TEMP", savedTemp_);
    std::error_code ignored;
    // The error_code overload does not throw, so a file that cannot be removed does not fail the
    // test.
    std::filesystem::remove_all(tempFolder_, ignored);
}

std::wstring BridgeTest::LoggedText() const
{
    return log_->Text();
}

std::vector<int> BridgeTest::LevelsOf(const std::wstring& fragment) const
{
    // One level per matching record, so an empty result means the fragment was not logged.
    std::vector<int> levels;
    for (const CapturedRecord& record : log_->Records())
        if (record.message.find(fragment) != std::wstring::npos)
            levels.push_back(record.level);
    return levels;
}

std::vector<std::filesystem::path> BridgeTest::TempFiles(const std::string& prefix) const
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(tempFolder_))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            files.push_back(entry.path());
    return files;
}

int BridgeTest::RunsOf(const std::wstring& text) const
{
    int runs = 0;
    for (const ScriptRun& run : GetMaxSdkControl().ScriptRuns())
        runs += run.script == text ? 1 : 0;
    return runs;
}

} // namespace Talvor::Testing
