/*
 * Drives whole prompt chains from the core through the test service to the host double: a prompt
 * goes out as a /run request, the script in the reply is handed to the host, and a script error
 * goes back as the next request until a script works or the attempts run out. Progress values 5 to
 * 9 mark failed runs that are being fixed, and 10 marks the end, whether good or bad. Each test
 * sets the service's answer or fault before it starts the chain, then compares the report with the
 * core's state, the host's runs and the recorded requests. Chains within one test share that
 * state, so a later prompt continues in the context the earlier one left unless the test replaces
 * it.
 */
#include "Plugins/Wrenlo/Private/HttpClient.h"
#include "Plugins/Wrenlo/Private/QtTextConversions.h"
#include "Plugins/Wrenlo/Tests/CoreTestSupport.h"

#include "NativeTools/ConfigFile.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Talvor::Plugins::Wrenlo
{
namespace
{

using Testing::CoreTest;
using PromptChainTest = CoreTest;

// Follows one successful prompt into every place it leaves a trace: the core's context, the list
// of keys, the host's run and the settings file. The expected key and message ids are read from
// the service, because it is the service that assigns them.
TEST_F(PromptChainTest, FirstPromptAdoptsTheContextTheServiceOpens)
{
    core_.reset();
    MakeCore(true);
    // A key already in the list shows where the new one goes: it must be put in front of "older",
    // and "older" must stay.
    core_->contextsKeys_ = {"older"};
    const auto report = RunChain(L"make a box");
    EXPECT_EQ(report->progress, (std::vector<std::int32_t>{10}));
    EXPECT_EQ(report->statuses.back(), "Success (if result is OK, please press \"like\")");

    const QString key = Service().ContextKeys("user-1").at(0);
    EXPECT_EQ(core_->contextKey_, key.toStdString());
    EXPECT_EQ(core_->contextsKeys_, (std::vector<std::string>{key.toStdString(), "older"}));
    // Once the reply has named the context, nothing may be left pending, or a later prompt could
    // be taken for the start of another context.
    EXPECT_EQ(core_->pendingNewContext_, nullptr);
    const Context* context = core_->GetCurrentContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->label, L"make a box");
    EXPECT_EQ(context->key, QStringToWideString(key));
    // The ids in the core must equal the service's own, since later requests name messages by
    // them. This pointer is read only before the second chain adds messages to the same context.
    const ServiceContext* stored = Service().FindContext(key);
    ASSERT_EQ(context->context.size(), 2u);
    EXPECT_EQ(context->context[0].type, Message::Type::User);
    EXPECT_EQ(context->context[0].id, stored->messages[0].id);
    EXPECT_EQ(context->context[1].type, Message::Type::Code);
    EXPECT_EQ(context->context[1].id, stored->messages[1].id);
    EXPECT_EQ(core_->currentEntryIndex_, 0);
    // Balance and cost are held as text, so the comparison covers the two decimals as well as the
    // amount.
    EXPECT_EQ(core_->balance_, L"99.75");
    EXPECT_EQ(core_->cost_, L"0.25");
    EXPECT_EQ(core_->GetContextSize(), 2);

    ASSERT_EQ(host_.runs.size(), 1u);
    EXPECT_EQ(host_.runs[0].script, L"-- script for: make a box");
    // The run is tagged with the id of the user's prompt, not with the id of the message that
    // holds the script.
    EXPECT_EQ(host_.runs[0].messageId, stored->messages[0].id);
    EXPECT_FALSE(host_.runs[0].attemptFlag);

    std::string saved;
    // The settings file is opened afresh and read from disk, which proves that the key was saved
    // and not just held in memory.
    ConfigFile settings(SettingsPath());
    ASSERT_TRUE(settings.GetValue("CONTEXT_KEY", saved));
    EXPECT_EQ(saved, key.toStdString());

    // A second success in the same context makes its entry the current one.
    RunChain(L"again");
    EXPECT_EQ(core_->currentEntryIndex_, 1);
    EXPECT_EQ(RunRequests().at(1).Json().value("context_key").toString(), key);
}

// Covers the longest chain: the first script and five fixes all fail, so the host sees six runs. A
// seventh request then reports the last error with "no_op" set, and the script that comes back for
// it is not run.
TEST_F(PromptChainTest, ScriptThatAlwaysFailsEndsWithTheReportThatIsNeverRun)
{
    Service().SetAnswer("make box", "never", 100, "fail box");
    const auto report = RunChain(L"make box");

    // Run 1 failing gives 5, run 2 gives 6, and so on up to 9 for run 5. The sixth failure leaves
    // no attempt, so the chain closes with 10.
    EXPECT_EQ(report->progress, (std::vector<std::int32_t>{5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(report->statuses,
              (std::vector<std::string>{
                  "AI script had errors, fixing... (attempt 1)", "AI script had errors, fixing... (attempt 2)",
                  "AI script had errors, fixing... (attempt 3)", "AI script had errors, fixing... (attempt 4)",
                  "AI script had errors, fixing... (attempt 5)", "Command failed, adjust your prompt"}));
    ASSERT_EQ(host_.runs.size(), 6u);
    const std::int32_t userId = core_->GetCurrentContextMessages()[0].id;
    for (std::size_t run = 0; run < host_.runs.size(); ++run)
    {
        // Only the fifth run carries the flag. All six share the prompt's message id, so the host
        // can tie the fixes to the one prompt that caused them.
        EXPECT_EQ(host_.runs[run].attemptFlag, run == 4) << "run " << run;
        EXPECT_EQ(host_.runs[run].messageId, userId);
    }

    const auto requests = RunRequests();
    ASSERT_EQ(requests.size(), 7u);
    // Request 0 is the prompt, 1 to 5 ask for fixes and 6 is the final report. Everything after
    // the first is marked as an error, and only the last may contain "no_op" at all.
    for (std::size_t i = 0; i < requests.size(); ++i)
    {
        const QJsonObject body = requests[i].Json();
        EXPECT_EQ(body.value("is_error").toBool(), i > 0) << "request " << i;
        EXPECT_EQ(body.contains("no_op"), i == 6) << "request " << i;
        // The fallback of 0 differs from the expected -1, so a body that lacks the member fails
        // here instead of passing by accident.
        EXPECT_EQ(body.value("target_prev_message_id").toInt(0), -1);
    }
    EXPECT_TRUE(requests[6].Json().value("no_op").toBool());
    EXPECT_EQ(requests[6].Json().value("msg").toString(), "Error in: fail box");
    EXPECT_EQ(core_->status_.message, "Command failed, adjust your prompt");
    // One entry: the prompt, then an error and a script for each fix and the report.
    ASSERT_EQ(core_->GetEntries().size(), 1);
    // The prompt itself is not counted: its first script makes 1, and six pairs of error and
    // script (five fixes and the report) make 12 more, 13 in all.
    EXPECT_EQ(core_->GetEntries()[0].followingMessageIndices.size(), 13u);
}

// The service answers with a failing script twice and then with "box()". That gives three runs
// with progress 5, 6 and 10, and the fixes stay in the prompt's own entry, so the current index is
// 0.
TEST_F(PromptChainTest, ScriptFixedOnTheSecondAttemptSucceeds)
{
    Service().SetAnswer("make box", "box()", 2, "fail box");
    const auto report = RunChain(L"make box");
    EXPECT_EQ(report->progress, (std::vector<std::int32_t>{5, 6, 10}));
    EXPECT_EQ(report->statuses.back(), "Success (if result is OK, please press \"like\")");
    ASSERT_EQ(host_.runs.size(), 3u);
    EXPECT_EQ(host_.runs[2].script, L"box()");
    EXPECT_EQ(core_->currentEntryIndex_, 0);
}

// Sorts the replies to a run request into scripts, error codes and no answer. In each case the
// chain must end with a single 10, and the host may be called only when there is a script to run.
TEST_F(PromptChainTest, ResultsAndFailuresOfTheRunRequest)
{
    struct Case
    {
        const char* name;
        ServiceFault fault;
        std::string status;
        bool runs;
        std::size_t messages; // left in the context that the prompt went to
    };
    const auto result = [](const QString& text) { return ServiceFault::Overriding({{"result", text}}); };
    // The prefix "ERR_" with its underscore is what makes a result an error code, so plain "ERR"
    // is run as a script. A known code gets a readable text, while an unknown one such as
    // "ERR_BUSY" is shown as it came. A number in place of the text counts as an empty result.
    const std::vector<Case> cases = {
        {"empty", result(""), "Prompt didn't result in a command", false, 2},
        {"ERR_", result("ERR_"), "ERR_", false, 2},
        {"no credit", result("ERR_NO_CREDIT"), "No credit remaining. Please top up.", false, 2},
        {"other code", result("ERR_BUSY"), "ERR_BUSY", false, 2},
        {"ERR is a script", result("ERR"), "Success (if result is OK, please press \"like\")", true, 2},
        {"wrong type", ServiceFault::Overriding({{"result", 12}}), "Prompt didn't result in a command", false, 2},
        {"network error", ServiceFault::Status(500), "Prompt didn't result in a command", false, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts in a new, empty context, so the message count depends on that case
        // alone.
        PutContext(Service().AddContext("user-1", "known").toStdString(), {});
        host_.runs.clear();
        Service().InjectFault("/run", c.fault);
        const auto report = RunChain(L"do it");
        EXPECT_EQ(report->progress, (std::vector<std::int32_t>{10}));
        EXPECT_EQ(report->statuses.back(), c.status);
        EXPECT_EQ(host_.runs.size(), c.runs ? 1u : 0u);
        const Context* context = core_->GetCurrentContext();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->context.size(), c.messages);
        // With HTTP 500 there is no reply to take ids or a script from. The prompt stays in the
        // context alone and keeps the id -1.
        if (c.messages == 1)
        {
            EXPECT_EQ(context->context[0].id, -1);
        }
    }
}

// A refusal must leave no half-made context behind: the pending one is dropped, the list stays
// empty and a saved key that the service rejects is forgotten. The balance is still taken over
// when the refusal carries one, as "0.10" for the user with too little credit.
TEST_F(PromptChainTest, RefusedPromptWithoutAContextShowsTheRefusal)
{
    // The service refuses before it opens a context, so its reply names none.
    Service().AddUser("poor", 0.1);
    struct Case
    {
        const char* name;
        std::wstring userKey;
        std::string savedContextKey; // current but never loaded
        std::string status;
        std::wstring balance;
    };
    const std::vector<Case> cases = {
        {"no credit", L"poor", "", "No credit remaining. Please top up.", L"0.10"},
        {"unknown user", L"nobody", "", "User or context key is invalid", L""},
        {"saved context the service does not know", L"user-1", "ctx-gone", "User or context key is invalid", L""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeCore();
        core_->SetUserKey(c.userKey);
        core_->contextKey_ = c.savedContextKey;
        const auto report = RunChain(L"make box");
        EXPECT_EQ(report->progress, (std::vector<std::int32_t>{10}));
        EXPECT_EQ(report->statuses.back(), c.status);
        EXPECT_TRUE(host_.runs.empty());
        EXPECT_EQ(core_->pendingNewContext_, nullptr);
        EXPECT_TRUE(core_->contexts_.empty());
        EXPECT_TRUE(core_->contextKey_.empty());
        EXPECT_EQ(core_->balance_, c.balance);
    }
}

// Here the context is loaded in the core but unknown to the service. The refusal must clear the
// key and move the current entry from 0 back to -1, so that the next prompt does not name the dead
// context again.
TEST_F(PromptChainTest, UnknownUserOrContextClearsTheContextWithReload)
{
    PutContext("ctx-gone", {Message::Type::User, Message::Type::Code});
    core_->currentEntryIndex_ = 0;
    int changes = 0;
    core_->changedCallback_ = [&] { ++changes; };
    const auto report = RunChain(L"do it");
    EXPECT_EQ(report->statuses.back(), "User or context key is invalid");
    EXPECT_TRUE(core_->contextKey_.empty());
    EXPECT_EQ(core_->currentEntryIndex_, -1);
    // Only a lower bound is checked, so additional change notices do not break the test.
    EXPECT_GE(changes, 2);
    EXPECT_TRUE(host_.runs.empty());
}

// Both refusals happen before anything is sent, which the empty request list confirms for the two
// calls together. Blanks matter only for deciding whether there is a prompt; they are not trimmed
// from one that is sent.
TEST_F(PromptChainTest, BlankPromptOrMissingKeySendsNothing)
{
    auto report = RunChain(L" \t\r\n ");
    EXPECT_EQ(report->statuses, (std::vector<std::string>{"Please enter some command text"}));
    core_->SetUserKey(L"");
    // The first refusal left its message in the status. Clearing it shows that a missing key adds
    // no message of its own.
    core_->status_ = {};
    report = RunChain(L"  make box ");
    EXPECT_EQ(report->statuses, (std::vector<std::string>{""}));
    EXPECT_TRUE(RunRequests().empty());

    // A prompt with text is sent with its blanks.
    core_->SetUserKey(L"user-1");
    RunChain(L"  make box ");
    EXPECT_EQ(RunRequests().at(0).Json().value("msg").toString(), "  make box ");
}

// Calls GenerateCommand directly because the no-op flag has to be set from the start. The request
// then carries "no_op" and the chain ends with 10 without reaching the host.
TEST_F(PromptChainTest, ChainStartedAsNoOpNeverRunsItsScript)
{
    std::vector<std::int32_t> progress;
    core_->GenerateCommand(
        L"make box", [&](std::int32_t value) { progress.push_back(value); }, false, true, false);
    ASSERT_TRUE(Talvor::Testing::WaitUntil([&] { return !progress.empty(); }));
    // Events are handled a little longer after the end, so that a script run that came late would
    // still be noticed.
    Talvor::Testing::ProcessEventsFor(50);
    EXPECT_EQ(progress, (std::vector<std::int32_t>{10}));
    EXPECT_TRUE(host_.runs.empty());
    EXPECT_TRUE(RunRequests().at(0).Json().value("no_op").toBool());
}

// Going back to an earlier entry and prompting from there cuts off what followed it, in the core
// and in the service alike. Only the prompt names the message to branch from; its fixes send -1
// and so continue at the new end.
TEST_F(PromptChainTest, PromptFromAnEarlierEntryBranchesAndFixesNeverDo)
{
    RunChain(L"one");
    RunChain(L"two");
    RunChain(L"three");
    ASSERT_EQ(core_->GetEntries().size(), 3);
    // Message 1 is the script that answered "one", the last message of entry 0, so the new prompt
    // must attach after it.
    const std::int32_t branchId = core_->GetCurrentContextMessages()[1].id;
    core_->SetCurrentEntryIndex(0, false);

    Service().SetAnswer("four", "four()", 1, "fail four");
    RunChain(L"four");
    const auto requests = RunRequests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[3].Json().value("target_prev_message_id").toInt(), branchId);
    EXPECT_EQ(requests[4].Json().value("target_prev_message_id").toInt(), -1);

    const auto messages = core_->GetCurrentContextMessages();
    // "one" and its script stay, while the four messages of "two" and "three" go. The new prompt,
    // its failing script, the error and the fixed script bring the count back to 6, in two
    // entries.
    ASSERT_EQ(messages.size(), 6);
    EXPECT_EQ(messages[2].body, L"four");
    EXPECT_EQ(messages[3].body, L"fail four");
    EXPECT_EQ(messages[4].type, Message::Type::Error);
    EXPECT_EQ(messages[5].body, L"four()");
    EXPECT_EQ(core_->GetEntries().size(), 2);
    EXPECT_EQ(core_->currentEntryIndex_, 1);
    EXPECT_EQ(Service().FindContext(QString::fromStdString(core_->contextKey_))->messages.size(), 6u);
}

// The reply is held back for 2000 ms while transfers may take 200 ms, so the timeout ends the
// request. The chain must treat this like any other failed request and still report 10.
TEST_F(PromptChainTest, StalledRunEndsTheChainAsFailed)
{
    core_->GetHttpClient().SetTransferTimeouts(std::chrono::milliseconds(200), std::chrono::milliseconds(200));
    Service().InjectFault("/run", ServiceFault::Delayed(2000));
    const auto report = RunChain(L"make box");
    EXPECT_EQ(report->progress, (std::vector<std::int32_t>{10}));
    EXPECT_EQ(report->statuses.back(), "Prompt didn't result in a command");
    EXPECT_TRUE(host_.runs.empty());
}

// Whoever started the chain waits for the final 10, so a failure in the middle must deliver it
// too. Here the host callback that runs scripts is missing.
TEST_F(PromptChainTest, FailureInsideTheChainStillEndsIt)
{
    Talvor::Testing::AssertionCapture assertions;
    core_->hostCallbacks_.ExecuteScript = nullptr;
    const auto report = RunChain(L"make box");
    EXPECT_EQ(report->progress, (std::vector<std::int32_t>{10}));
    EXPECT_EQ(core_->status_.level, CoreStatusLevel::Error);

    // A new context without a key is not adopted and its script is not run.
    core_->hostCallbacks_ = host_.Callbacks();
    // The first half left a context behind. Starting a new one makes the core depend on the reply
    // for its key, which the fault then removes.
    core_->StartNewContext();
    ServiceFault noKey;
    noKey.removed = QStringList{"context_key"};
    Service().InjectFault("/run", noKey);
    const auto second = RunChain(L"make box");
    EXPECT_EQ(second->statuses.back(), "Prompt didn't result in a command");
    EXPECT_TRUE(host_.runs.empty());
    EXPECT_TRUE(core_->contextKey_.empty());
    EXPECT_EQ(core_->pendingNewContext_, nullptr);
}

// A member of the wrong type is neither converted nor allowed to stop the chain: the string "7"
// does not become id 7, and the number 5 does not become a cost. Ids and the context size fall
// back to -1, texts to empty.
TEST_F(PromptChainTest, RunReplyMembersOfTheWrongTypeReadAsDefaults)
{
    ServiceFault wrongTypes;
    wrongTypes.overrides = QJsonObject{{"user_message_id", "7"}, {"code_message_id", QJsonValue::Null},
                                       {"context_size", "3"},    {"cost", 5},
                                       {"balance", true},        {"context_label", 1}};
    Service().InjectFault("/run", wrongTypes);
    RunChain(L"make box");
    const Context* context = core_->GetCurrentContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->context[0].id, -1);
    EXPECT_EQ(context->context[1].id, -1);
    EXPECT_TRUE(context->label.empty());
    EXPECT_EQ(core_->contextSize_, -1);
    EXPECT_TRUE(core_->cost_.empty());
    EXPECT_TRUE(core_->balance_.empty());
}

} // namespace
} // namespace Talvor::Plugins::Wrenlo
