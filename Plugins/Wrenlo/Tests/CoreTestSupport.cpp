/*
 * Builds a fresh core for each test, connected to the local service and the fake host, and turns
 * its callbacks into results a test can wait for. SetUp has to run before core_ is used, because
 * it starts the service whose address MakeCore passes on. PutContext bypasses the service and
 * writes a history straight into the core.
 */
#include "Plugins/Wrenlo/Tests/CoreTestSupport.h"

#include "Plugins/Wrenlo/Private/QtTextConversions.h"

#include "NativeTools/TextConversions.h"

#include <utility>

namespace Talvor::Plugins::Wrenlo::Testing
{

void CoreTest::SetUp()
{
    WrenloServiceFixture::SetUp();
    Service().AddUser("user-1", 100.0);
    ASSERT_TRUE(folder_.isValid());
    MakeCore();
}

void CoreTest::TearDown()
{
    // The core goes first, while the service it talks to still exists.
    core_.reset();
    WrenloServiceFixture::TearDown();
}

std::wstring CoreTest::SettingsPath() const
{
    return QStringToWideString(folder_.filePath("Wrenlo.ini"));
}

void CoreTest::MakeCore(bool withSettings)
{
    // Destroys the old core before the new one opens the same settings file.
    core_.reset();
    core_ = std::make_unique<Wrenlo>(withSettings ? SettingsPath() : std::wstring(), BaseUrl());
    core_->hostCallbacks_ = host_.Callbacks();
    if (core_->userKey_.empty())
        core_->SetUserKey(L"user-1");
}

std::shared_ptr<ChainReport> CoreTest::RunChain(const std::wstring& prompt)
{
    auto report = std::make_shared<ChainReport>();
    Wrenlo* core = core_.get();
    core_->GenerateCommand(
        prompt,
        [report, core](std::int32_t value)
        {
            EXPECT_FALSE(report->done) << "progress after the final 10";
            report->progress.push_back(value);
            report->statuses.push_back(core->status_.message);
            report->done = report->done || value == 10;
        },
        false, false, false);
    EXPECT_TRUE(Talvor::Testing::WaitUntil([&] { return report->done; })) << "the chain did not end";
    return report;
}

std::optional<bool> CoreTest::Await(const std::function<void(Wrenlo::BoolCallback)>& start)
{
    // Shared with the callback, so an answer that comes after the wait has given up still writes
    // to live memory.
    auto answer = std::make_shared<std::optional<bool>>();
    start([answer](bool ok) { *answer = ok; });
    Talvor::Testing::WaitUntil([&] { return answer->has_value(); });
    return *answer;
}

void CoreTest::PutContext(const std::string& key, const std::vector<Message::Type>& types)
{
    Context context;
    context.key = std::wstring(key.begin(), key.end());
    for (std::size_t i = 0; i < types.size(); ++i)
        context.context.push_back(
            Message{types[i], L"m" + std::to_wstring(i), static_cast<std::int32_t>(10 + i), false});
    core_->contexts_[key] = std::move(context);
    core_->contextsKeys_.push_back(key);
    core_->contextKey_ = key;
    // Entries are cached, so a direct change of the messages needs this call to become visible.
    core_->InvalidateEntries();
}

} // namespace Talvor::Plugins::Wrenlo::Testing
