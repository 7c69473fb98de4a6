#pragma once
// Test support for the host bridge: a fresh stand-in host, TEMP pointing at a folder of the test's own and
// the global logger capturing messages for every test; a Qt application for the whole program.

#include <MaxSdkControl.h>

#include "Testing/NativeTools/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Talvor::Testing
{

class BridgeTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    MaxSdkControl& Host() { return GetMaxSdkControl(); }
    const std::filesystem::path& TempFolder() const { return tempFolder_; }
    // Every message logged in this test, one per line.
    std::wstring LoggedText() const;
    // Log levels of the messages that contain the text.
    std::vector<int> LevelsOf(const std::wstring& fragment) const;
    // The files in the TEMP folder whose names start with prefix.
    std::vector<std::filesystem::path> TempFiles(const std::string& prefix) const;
    // How many scripts equal to text the host ran.
    int RunsOf(const std::wstring& text) const;

private:
    std::filesystem::path tempFolder_;
    std::string savedTemp_;
    std::unique_ptr<LogCapture> log_;
};

} // namespace Talvor::Testing
