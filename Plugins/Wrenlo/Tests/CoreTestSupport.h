#pragma once
// Test support for the conversation core: a fixture with a core that talks to the stand-in service on
// loopback and to the shared fake host.

#include "Plugins/Wrenlo/Private/Wrenlo.h"
#include "Testing/Wrenlo/FakeHost.h"
#include "Testing/Wrenlo/WrenloServiceFixture.h"

#include <QtCore/QTemporaryDir>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Talvor::Plugins::Wrenlo::Testing
{

// What a prompt chain reported: each progress value with the status text current at that call.
struct ChainReport
{
    std::vector<std::int32_t> progress;
    std::vector<std::string> statuses;
    bool done = false;
};

class CoreTest : public Talvor::Testing::WrenloServiceFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes a new core; with settings, one that keeps its keys in a settings file of a temporary folder.
    void MakeCore(bool withSettings = false);
    std::wstring SettingsPath() const;

    // Runs a chain from the window's side and waits for its final progress.
    std::shared_ptr<ChainReport> RunChain(const std::wstring& prompt);
    // Starts a request with a callback and waits for its answer; nullopt when none came.
    std::optional<bool> Await(const std::function<void(Wrenlo::BoolCallback)>& start);
    std::vector<RecordedRequest> RunRequests() const { return service_->RequestsTo("/run"); }

    // Puts a context with messages of the given types (bodies "m0", "m1", ..., ids 10, 11, ...) in the
    // core and makes it current.
    void PutContext(const std::string& key, const std::vector<Message::Type>& types);

    QTemporaryDir folder_;
    Talvor::Testing::FakeHost host_;
    std::unique_ptr<Wrenlo> core_;
};

} // namespace Talvor::Plugins::Wrenlo::Testing
