/*
 * Checks how the core deals with the user key and the contexts: validating them with the service,
 * loading, switching, marking and deleting contexts, and keeping the keys in the settings file.
 * The tests read and set the fields of core_ directly and compare them with the requests and
 * contexts held by the service. Await passes a callback to an asynchronous call and returns its
 * answer. PutContext plants a context in the core and AddContext makes one at the service, so the
 * two sides can be made to differ. The storage tests build new cores on a settings path to see
 * what is read back.
 */
#include "Plugins/Wrenlo/Private/UserKeyProtection.h"
#include "Plugins/Wrenlo/Tests/CoreTestSupport.h"

#include "NativeTools/ConfigFile.h"
#include "NativeTools/FileTools.h"
#include "NativeTools/StringTools.h"
#include "NativeTools/TextConversions.h"
#include "Testing/NativeTools/AssertionCapture.h"
#include "Testing/NativeTools/LogCapture.h"
#include "Testing/NativeTools/PlantedFiles.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Talvor::Plugins::Wrenlo
{
namespace
{

using Talvor::Testing::LogCapture;
using Testing::CoreTest;
using KeysTest = CoreTest;

// Opens the settings with a ConfigFile of its own, so a test sees what was written to disk and not
// what the core holds in memory.
std::string StoredValue(const std::wstring& settingsPath, const char* key)
{
    std::string value;
    ConfigFile(settingsPath).GetValue(key, value);
    return value;
}

TEST_F(KeysTest, ValidateKeysRepliesDecideTheCheck)
{
    struct Case
    {
        const char* name;
        ServiceFault fault;
        bool ok;
        std::string status; // empty: the status stays as it was
        // A 404 or the unknown-user answer says that the key is gone, so the core lets go of it. A
        // 500 or a garbled body says nothing about the key, and the context stays current.
        bool clearsContext;
        // The planted "old" remains unless the whole reply is accepted; even a reply with a good
        // balance leaves it alone when the version check fails.
        std::wstring balance; // balance_ afterwards
    };
    // Status 0 without a body leaves the service's normal answer in place, and overrides then
    // replaces single members of it. A body given here takes the place of that answer.
    const auto reply = [](int status, std::optional<QByteArray> body, QJsonObject overrides = {})
    {
        ServiceFault fault = ServiceFault::Status(status, std::move(body));
        fault.overrides = std::move(overrides);
        return fault;
    };
    // The client counts as version 1: a clnt_ver of 1 passes, while 2 fails with the request to
    // update. A member of the wrong JSON type, such as the number 5 as balance or the text "9" as
    // version, fails the check without setting a status.
    const std::vector<Case> cases = {
        {"normal", reply(0, std::nullopt), true, "", false, L"100.00"},
        // A body that is not the service's answer is a failed check, never a valid key.
        {"empty body", reply(0, QByteArray()), false, "", false, L"old"},
        {"not JSON", reply(0, QByteArray("<html>proxy</html>")), false, "", false, L"old"},
        {"not an object", reply(0, QByteArray("\"text\"")), false, "", false, L"old"},
        {"no balance", reply(0, QByteArray(R"({"clnt_ver":1})")), false, "", false, L"old"},
        {"404 without body", reply(404, QByteArray()), false, "User or context not found", true, L"old"},
        {"404 with message", reply(404, QByteArray(R"({"message":"Key expired"})")), false, "Key expired", true,
         L"old"},
        {"404 with a message outside ASCII", reply(404, QByteArray("{\"message\":\"Schl\xc3\xbcssel \xe2\x9c\x97\"}")),
         false, "Schl\xc3\xbcssel \xe2\x9c\x97", true, L"old"},
        {"unknown user", reply(0, std::nullopt, {{"balance", "ERR_USER_NOT_FOUND"}}), false,
         "User or context key not found", true, L"old"},
        {"client version 1", reply(0, std::nullopt, {{"clnt_ver", 1}}), true, "", false, L"100.00"},
        {"client version 2", reply(0, std::nullopt, {{"clnt_ver", 2}}), false,
         "Please update Wrenlo client to v2+ (current: v1)", false, L"old"},
        {"server error", reply(500, std::nullopt), false, "", false, L"old"},
        {"balance of another type", reply(0, std::nullopt, {{"balance", 5}}), false, "", false, L"old"},
        {"version of another type", reply(0, std::nullopt, {{"clnt_ver", "9"}}), false, "", false, L"old"},
        {"mark of another type", reply(0, std::nullopt, {{"lcmv", "true"}}), false, "", false, L"old"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Planted anew for each case, because a case that clears the context key would leave the
        // next request without one to send.
        PutContext(Service().AddContext("user-1", "c").toStdString(), {Message::Type::User});
        core_->balance_ = L"old";
        core_->status_ = {};
        Service().InjectFault("/validate_keys", c.fault);
        EXPECT_EQ(Await([&](auto callback) { core_->CheckConnection(callback, true); }), c.ok);
        EXPECT_EQ(core_->status_.message, c.status);
        EXPECT_EQ(core_->contextKey_.empty(), c.clearsContext);
        EXPECT_EQ(core_->balance_, c.balance);
        EXPECT_TRUE(Service().RequestsTo("/validate_keys").back().query.hasQueryItem("context_key"));
    }
}

TEST_F(KeysTest, ValidateKeysReadsContextSizeAndVerifiedMark)
{
    // Type 3 is a verified script at the service, so the last message sets the verified mark, and
    // the two messages give the size 2.
    const QString key = Service().AddContext("user-1", "c", {{0, "p", -1}, {3, "s", -1}});
    // Planted without messages, so the size read back below has to come from the reply.
    PutContext(key.toStdString(), {});
    EXPECT_EQ(Await([&](auto callback) { core_->CheckConnection(callback, true); }), true);
    EXPECT_EQ(core_->GetContextSize(), 2);
    EXPECT_TRUE(core_->IsLastContextMessageVerified());
    EXPECT_EQ(Service().RequestsTo("/validate_keys").back().QueryValue("context_key"), key);

    // With false as second argument the check goes to /health, where a successful answer is
    // enough: a body that is not JSON still passes, a 500 does not.
    Service().InjectFault("/health", ServiceFault::Body("not json"));
    EXPECT_EQ(Await([&](auto callback) { core_->CheckConnection(callback, false); }), true);
    Service().InjectFault("/health", ServiceFault::Status(500));
    EXPECT_EQ(Await([&](auto callback) { core_->CheckConnection(callback, false); }), false);
}

TEST_F(KeysTest, ContextListSetsTheOrderAndKeepsUnlistedContexts)
{
    const QString a = Service().AddContext("user-1", "A", {}, R"({"units":"cm"})");
    const QString b = Service().AddContext("user-1", "B");
    PutContext("kept", {Message::Type::User, Message::Type::Code});
    PutContext(a.toStdString(), {Message::Type::User});

    EXPECT_EQ(Await([&](auto callback) { core_->LoadContextsFromServer(callback); }), true);
    // The key list and the stored contexts are separate. The list becomes b, a and no longer names
    // "kept", yet that context stays in contexts_ with its two messages. The listed a takes label
    // and features from the service and keeps the one message it had locally.
    EXPECT_EQ(std::vector<std::string>(core_->GetContextKeys().begin(), core_->GetContextKeys().end()),
              (std::vector<std::string>{b.toStdString(), a.toStdString()}));
    const Context& listed = core_->contexts_.at(a.toStdString());
    EXPECT_EQ(listed.label, L"A");
    EXPECT_EQ(listed.features, L"{\"units\":\"cm\"}");
    EXPECT_EQ(listed.context.size(), 1u);
    EXPECT_EQ(core_->contexts_.at("kept").context.size(), 2u);

    // An empty list changes nothing but still succeeds.
    Service().InjectFault("/get_contexts", ServiceFault::Overriding({{"contexts", QJsonArray()}}));
    EXPECT_EQ(Await([&](auto callback) { core_->LoadContextsFromServer(callback); }), true);
    EXPECT_EQ(core_->GetContextKeys().size(), 2);
}

TEST_F(KeysTest, ContextLoadFillsTheContextThatWasAskedFor)
{
    const QString a = Service().AddContext("user-1", "A", {{0, "pa", -1}, {1, "sa", -1}});
    const QString b = Service().AddContext("user-1", "B", {{0, "pb", -1}});
    int changes = 0;
    core_->changedCallback_ = [&] { ++changes; };

    // The delay lets b become current while a load for a is still under way. The reply has to be
    // filed under the key it was requested for, not under the one that is current when it arrives.
    Service().InjectFault("/get_context", ServiceFault::Delayed(200));
    // Two local messages against one at the service: the single "pb" at the end shows that the
    // reply replaced them and was not added to them.
    PutContext(b.toStdString(), {Message::Type::User, Message::Type::Code});
    core_->contextKey_.clear();
    core_->SetCurrentContextKey(a.toStdString(), true);
    core_->SetCurrentContextKey(b.toStdString(), true);
    // Until its reply arrives the context that is reloaded holds no messages.
    EXPECT_TRUE(core_->GetCurrentContextMessages().empty());
    // -1 stands for no entry; once the only message of b has been loaded the index becomes 0.
    EXPECT_EQ(core_->currentEntryIndex_, -1);
    ASSERT_TRUE(Talvor::Testing::WaitUntil([&] { return Service().RequestsTo("/get_context").size() == 2; }));
    // 400 ms outlasts the delay of 200 ms, so both replies have been handled before the checks,
    // whichever came first.
    Talvor::Testing::ProcessEventsFor(400);

    EXPECT_EQ(core_->contexts_.at(a.toStdString()).context.size(), 2u);
    ASSERT_EQ(core_->GetCurrentContextMessages().size(), 1);
    EXPECT_EQ(core_->GetCurrentContextMessages()[0].body, L"pb");
    EXPECT_EQ(core_->currentEntryIndex_, 0);
    EXPECT_GT(changes, 0);

    // Setting the same key again does nothing.
    Service().ClearRequests();
    core_->SetCurrentContextKey(b.toStdString(), true);
    Talvor::Testing::ProcessEventsFor(50);
    EXPECT_TRUE(Service().Requests().empty());

    // A reply without messages leaves them as they are.
    Service().InjectFault("/get_context", ServiceFault::Overriding({{"messages", QJsonArray()}}));
    // The answer is false here, unlike the empty context list in the test above, which counts as
    // success.
    EXPECT_EQ(Await([&](auto callback) { core_->LoadCurrentContextFromServer(callback); }), false);
    EXPECT_EQ(core_->GetCurrentContextMessages().size(), 1);
}

TEST_F(KeysTest, EveryContextKeyChangeAnswersItsCallbackOnceAfterItReturns)
{
    const std::string loaded = Service().AddContext("user-1", "L", {{0, "p", -1}, {1, "s", -1}}).toStdString();
    const std::string empty = Service().AddContext("user-1", "E").toStdString();
    struct Case
    {
        const char* name;
        std::string current; // made current with one message, or with none when unloaded is set
        bool unloaded;
        std::string key;
        bool reload;
        bool ok;
        std::size_t loads; // get_context requests sent
    };
    // A load is sent only if reload is set, the key is not empty and it is not the current key
    // with messages already present: the fourth, fifth and sixth cases. Without a load the answer
    // is true. With one it tells whether messages came back, hence false for the context that is
    // empty at the service.
    const std::vector<Case> cases = {
        {"the current key cleared with reload", loaded, false, "", true, true, 0},
        {"no key, cleared again with reload", "", false, "", true, true, 0},
        {"the loaded current key with reload", loaded, false, loaded, true, true, 0},
        {"the current key whose load failed, with reload", loaded, true, loaded, true, true, 1},
        {"another key with reload", "", false, loaded, true, true, 1},
        {"another key with reload, no messages at the service", loaded, false, empty, true, false, 1},
        {"another key without reload", loaded, false, "elsewhere", false, true, 0},
        {"the current key without reload", loaded, false, loaded, false, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Messages loaded by an earlier case could decide whether this one needs a request, so
        // each case starts with just what it plants.
        core_->contexts_.clear();
        core_->contextsKeys_.clear();
        if (c.current.empty())
            core_->SetCurrentContextKey("", false);
        else
            PutContext(c.current, c.unloaded ? std::vector<Message::Type>{} : std::vector{Message::Type::User});
        Service().ClearRequests();

        // Collects every answer, so that a second one makes the comparison with a single-element
        // vector fail. It is shared because the callback may outlive the test body after a failed
        // assertion.
        auto calls = std::make_shared<std::vector<bool>>();
        core_->SetCurrentContextKey(c.key, c.reload, [calls](bool ok) { calls->push_back(ok); });
        // This holds for the cases without a request too: a caller can rely on its own code after
        // the call running before the callback.
        EXPECT_TRUE(calls->empty()) << "answered before the call returned";
        ASSERT_TRUE(Talvor::Testing::WaitUntil([&] { return !calls->empty(); })) << "never answered";
        // A request sent after the answer comes back after anything still queued before it.
        EXPECT_EQ(Await([&](auto callback) { core_->CheckConnection(callback, false); }), true);
        EXPECT_EQ(*calls, std::vector<bool>{c.ok});
        EXPECT_EQ(Service().RequestsTo("/get_context").size(), c.loads);
        EXPECT_EQ(core_->contextKey_, c.key);
    }
}

TEST_F(KeysTest, AKeyLoadWhoseRefreshFailsStillAnswersOnce)
{
    const std::string key = Service().AddContext("user-1", "L", {{0, "p", -1}, {1, "s", -1}}).toStdString();
    Service().InjectFault("/get_context", ServiceFault::Delayed(100));
    // Off at first, so the refreshes caused by the two key changes below go through and the
    // exception can only hit later ones.
    bool failing = false;
    core_->changedCallback_ = [&]
    {
        if (failing)
            throw std::runtime_error("refresh failed");
    };
    auto calls = std::make_shared<std::vector<bool>>();
    core_->SetCurrentContextKey(key, true, [calls](bool ok) { calls->push_back(ok); });
    // Another key is current when the reply comes, so only the refresh after the load sees the failure.
    core_->SetCurrentContextKey("other", false);
    failing = true;
    ASSERT_TRUE(Talvor::Testing::WaitUntil([&] { return !calls->empty(); })) << "never answered";
    failing = false;
    EXPECT_EQ(Await([&](auto callback) { core_->CheckConnection(callback, false); }), true);
    // The load itself worked, as the two stored messages show. The exception from the refresh
    // still turns the answer into false, and its text becomes the status.
    EXPECT_EQ(*calls, std::vector<bool>{false});
    EXPECT_EQ(core_->status_.message, "refresh failed");
    EXPECT_EQ(core_->contexts_.at(key).context.size(), 2u);
}

TEST_F(KeysTest, DeletingContextsJoinsTheKeysAndClearsTheCurrentOne)
{
    core_.reset();
    MakeCore(true);
    const QString a = Service().AddContext("user-1", "A");
    const QString b = Service().AddContext("user-1", "B");
    PutContext(b.toStdString(), {});
    PutContext(a.toStdString(), {Message::Type::User, Message::Type::Code});
    // PutContext has already made a the current key, and setting the current key again does
    // nothing. Going through "x" makes the next call a real change.
    core_->SetCurrentContextKey("x", false);
    core_->SetCurrentContextKey(a.toStdString(), false);
    core_->currentEntryIndex_ = 0;
    const std::vector<std::string> keys{a.toStdString(), b.toStdString()};

    Service().InjectFault("/delete_contexts", ServiceFault::Status(500));
    // A deletion that the service refuses leaves the local contexts in place; they are removed
    // only in the second attempt, which succeeds.
    EXPECT_EQ(Await([&](auto callback) { core_->DeleteHistories(Span<const std::string>(keys), callback); }), false);
    EXPECT_EQ(core_->GetContextKeys().size(), 2);

    EXPECT_EQ(Await([&](auto callback) { core_->DeleteHistories(Span<const std::string>(keys), callback); }), true);
    // Both keys travel in one query value, joined by a comma and a space, which are
    // percent-encoded as %2C and %20.
    EXPECT_EQ(Service().RequestsTo("/delete_contexts").back().target,
              ("/delete_contexts?user_key=user-1&context_keys=" + a + "%2C%20" + b).toUtf8());
    EXPECT_TRUE(Service().ContextKeys("user-1").isEmpty());
    EXPECT_EQ(core_->GetContextKeys().size(), 0);
    EXPECT_TRUE(core_->contexts_.empty());
    EXPECT_TRUE(core_->contextKey_.empty());
    EXPECT_EQ(core_->currentEntryIndex_, -1);
    ConfigFile settings(SettingsPath());
    // Preset to a text that is not expected, so the empty value checked below must have been read
    // from the file.
    std::string saved = "unset";
    ASSERT_TRUE(settings.GetValue("CONTEXT_KEY", saved));
    EXPECT_EQ(saved, "");
}

TEST_F(KeysTest, MarkingTwiceBringsTheScriptBack)
{
    RunChain(L"make box");
    // The script is message 1 of the chain, behind the prompt; its id, not its index, is what
    // MarkCorrect takes.
    const std::int32_t scriptId = core_->GetCurrentContextMessages()[1].id;
    const QString key = QString::fromStdString(core_->contextKey_);

    EXPECT_EQ(Await([&](auto callback) { core_->MarkCorrect(scriptId, callback, true); }), true);
    EXPECT_EQ(core_->GetCurrentContextMessages()[1].type, Message::Type::VerifiedCode);
    // The core and the service each hold a type for the message. At the service 3 is a verified
    // script and 1 a plain one, and both sides have to agree after each answer.
    EXPECT_EQ(Service().FindContext(key)->messages[1].type, 3);
    EXPECT_EQ(Service().RequestsTo("/mark_correct").back().QueryValue("verify"), "true");
    EXPECT_EQ(Await([&](auto callback) { core_->MarkCorrect(scriptId, callback, false); }), true);
    EXPECT_EQ(core_->GetCurrentContextMessages()[1].type, Message::Type::Code);
    EXPECT_EQ(Service().FindContext(key)->messages[1].type, 1);

    // An id that belongs to no message is answered with false and changes no type.
    EXPECT_EQ(Await([&](auto callback) { core_->MarkCorrect(999999, callback, true); }), false);
    EXPECT_EQ(core_->GetCurrentContextMessages()[1].type, Message::Type::Code);

    Talvor::Testing::AssertionCapture assertions;
    core_->StartNewContext();
    // Marking needs a current context, and StartNewContext has just left none. That breaks a
    // precondition, so the call throws at once and does not answer through a callback.
    EXPECT_THROW(core_->MarkCorrect(scriptId, nullptr, true), std::logic_error);
    EXPECT_EQ(core_->GetContextSize(), 0);
}

TEST_F(KeysTest, MarkAnsweredAfterAnotherContextBecameCurrentLeavesThatOneAlone)
{
    RunChain(L"make box");
    core_->status_ = {};
    const QString marked = QString::fromStdString(core_->contextKey_);
    const std::int32_t scriptId = core_->GetCurrentContextMessages()[1].id;
    Service().InjectFault("/mark_correct", ServiceFault::Delayed(150));
    // The optional tells an answer of false from no answer yet.
    auto answer = std::make_shared<std::optional<bool>>();
    core_->MarkCorrect(
        scriptId, [answer](bool ok) { *answer = ok; }, true);
    // This context also has a script at index 1, so a mark applied by position to whatever context
    // is current would show up there.
    PutContext("other", {Message::Type::User, Message::Type::Code});

    Talvor::Testing::AssertionCapture assertions;
    ASSERT_TRUE(Talvor::Testing::WaitUntil([&] { return answer->has_value(); }));
    EXPECT_TRUE(answer->value());
    // The script's id is not found in the context that is now current. That is no error: the
    // service did mark the script, so the answer is true, with no failed assertion and no status.
    EXPECT_EQ(assertions.GetCount(), 0);
    EXPECT_TRUE(core_->status_.message.empty());
    EXPECT_EQ(core_->GetCurrentContextMessages()[1].type, Message::Type::Code);
    EXPECT_EQ(Service().FindContext(marked)->messages[1].type, 3);
}

TEST_F(KeysTest, UserKeyIsStoredProtectedAndReadBack)
{
    core_.reset();
    MakeCore(true);
    // The letter outside ASCII checks that the key survives the way from wide text to stored bytes
    // and back.
    core_->SetUserKey(L"secret-\u00e9-key");
    const std::string stored = StoredValue(SettingsPath(), "USER_KEY");
    EXPECT_TRUE(IsProtectedUserKey(stored));
    // Searches the whole file and not just USER_KEY, so a plain copy under another name would be
    // noticed as well.
    const std::string file = ReadFileContents(Utf16ToUtf8(SettingsPath()));
    EXPECT_EQ(file.find("secret"), std::string::npos);
    const auto keyFile = std::filesystem::path(Utf16ToUtf8(UserKeyFilePath(SettingsPath())));
    // The file holds the secret that opens the stored key, so its mode has to be exactly 0600:
    // read and write for the owner, nothing for others.
    EXPECT_EQ(std::filesystem::status(keyFile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    MakeCore(true);
    EXPECT_EQ(core_->userKey_, L"secret-\u00e9-key");

    // Without the per-user key the sealed value cannot be opened, and the key reads as empty.
    std::filesystem::remove(keyFile);
    core_.reset();
    core_ = std::make_unique<Wrenlo>(SettingsPath(), BaseUrl());
    EXPECT_TRUE(core_->userKey_.empty());
}

// Each sealing draws a fresh nonce: two sealed forms of one key under one per-user key never repeat, which a
// reused nonce would give away (and with it the key stream).
TEST_F(KeysTest, TwoProtectionsOfOneKeyDifferAndBothOpen)
{
    const std::wstring keyFile = UserKeyFilePath(SettingsPath());
    const std::string first = ProtectUserKey(L"same-key", keyFile);
    const std::string second = ProtectUserKey(L"same-key", keyFile);
    ASSERT_TRUE(IsProtectedUserKey(first) && IsProtectedUserKey(second));
    EXPECT_NE(first, second);
    std::string firstBytes;
    std::string secondBytes;
    // The first five characters of a stored value stand before the Base64 text and are cut off so
    // that the rest can be decoded.
    FromBase64(std::string_view(first).substr(5), firstBytes);
    FromBase64(std::string_view(second).substr(5), secondBytes);
    ASSERT_EQ(firstBytes.size(), secondBytes.size());
    // The nonce leads the sealed bytes.
    EXPECT_NE(firstBytes.substr(0, 24), secondBytes.substr(0, 24));
    // Differing values alone would prove little, so each one is also opened and has to give the
    // same key.
    for (const std::string& stored : {first, second})
    {
        std::wstring opened;
        EXPECT_TRUE(UnprotectUserKey(stored, keyFile, opened));
        EXPECT_EQ(opened, L"same-key");
    }
}

// A key file that a failed write, another process or another user left behind is never used as the secret
// and never blocks saving the key: it is replaced, and what was sealed with it reads as absent.
TEST_F(KeysTest, ASpoiledKeyFileIsReplacedAndWhatItSealedReadsAsAbsent)
{
    namespace fs = std::filesystem;
    struct Case
    {
        const char* name;
        // Spoils the key file; planted receives a file whose bytes must never become the secret. False when
        // this system cannot do it.
        bool (*spoil)(const fs::path& keyFile, fs::path& planted);
    };
    // A good key file has 32 bytes. The first three cases break that length with 16, 0 and 33
    // bytes; the last two keep it, so there the file has to be refused for what it is and not for
    // its size.
    const Case cases[] = {
        {"truncated",
         [](const fs::path& keyFile, fs::path&)
         {
             fs::resize_file(keyFile, 16);
             return true;
         }},
        {"empty",
         [](const fs::path& keyFile, fs::path&)
         {
             fs::resize_file(keyFile, 0);
             return true;
         }},
        {"too long",
         [](const fs::path& keyFile, fs::path&)
         {
             fs::resize_file(keyFile, 33);
             return true;
         }},
        {"a link to a file of the right length",
         [](const fs::path& keyFile, fs::path& planted)
         {
             planted = keyFile.parent_path() / "planted";
             std::ofstream(planted, std::ios::binary) << std::string(32, 'p');
             // The path must be free first, because create_symlink fails if something already
             // exists there.
             fs::remove(keyFile);
             fs::create_symlink(planted, keyFile);
             return true;
         }},
        {"another user's file",
         [](const fs::path& keyFile, fs::path& planted)
         {
             // A copy of this user's keeps the bytes, to show that they are no longer the secret.
             planted = keyFile.parent_path() / "copy";
             fs::copy_file(keyFile, planted);
             // Changing the owner of a file usually takes special rights, so this can fail, and
             // the result then makes the loop skip the case.
             return Talvor::Testing::GiveToAnotherUser(keyFile);
         }},
    };
    const fs::path root = fs::path(Utf16ToUtf8(SettingsPath())).parent_path();
    int index = 0;
    for (const Case& c : cases)
    {
        // A folder for each case keeps its links, copies and spoiled key file away from the
        // others.
        const fs::path folder = root / ("case" + std::to_string(index++));
        fs::create_directory(folder);
        const std::wstring settings = Utf8ToUtf16((folder / "Wrenlo.ini").string());
        const fs::path keyFile = Utf16ToUtf8(UserKeyFilePath(settings));
        // This temporary core seals "first-key" and so creates the key file that the case spoils.
        // It is destroyed at the end of the statement, before the file is touched.
        Wrenlo(settings, BaseUrl()).SetUserKey(L"first-key");
        fs::path planted;
        if (!c.spoil(keyFile, planted))
        {
            // GTEST_SKIP would leave the whole test and lose the remaining cases, so the skipped
            // one is only printed.
            std::cout << "[   SKIP   ] " << c.name << ": cannot be made here\n";
            continue;
        }
        // Taken before a core meets the spoiled file, for the comparison at the end: saving a key
        // must not write through the link into its target.
        const std::string plantedBytes = planted.empty() ? std::string() : ReadFileContents(planted.string());

        Talvor::Testing::AssertionCapture assertions;
        {
            Wrenlo core(settings, BaseUrl());
            EXPECT_TRUE(core.userKey_.empty()) << c.name;
            core.SetUserKey(L"second-key");
        }
        EXPECT_EQ(assertions.GetCount(), 0) << c.name;
        // Read by yet another core, so "second-key" has gone through the settings file and the new
        // key file and is not just held in memory.
        EXPECT_EQ(Wrenlo(settings, BaseUrl()).userKey_, L"second-key") << c.name;
        // symlink_status looks at the path itself. status would follow a link that was still there
        // and report its target as a regular file.
        EXPECT_EQ(fs::symlink_status(keyFile).type(), fs::file_type::regular) << c.name;
        EXPECT_EQ(fs::file_size(keyFile), 32u) << c.name;
        EXPECT_EQ(fs::status(keyFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << c.name;
        if (!planted.empty())
        {
            std::wstring opened;
            // Success here would mean that the planted bytes had been taken over as the secret for
            // sealing "second-key".
            EXPECT_FALSE(UnprotectUserKey(StoredValue(settings, "USER_KEY"), planted.wstring(), opened)) << c.name;
            EXPECT_EQ(ReadFileContents(planted.string()), plantedBytes) << c.name;
        }
    }
}

// A FIFO at the settings path would hold the host's start for ever, and a huge file would fill the memory:
// the core starts without saved keys, and the log says why.
TEST_F(KeysTest, WhatIsNoSettingsFileLeavesTheCoreWithoutSavedKeys)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(Utf16ToUtf8(SettingsPath())).parent_path();
    ASSERT_TRUE(Talvor::Testing::MakeFifo(root / "fifo.ini"));
    // The two entries at the start are well formed, so a core that read just the beginning would
    // pick up the keys. The filler of 2 x 1,048,576 = 2,097,152 characters makes the file too
    // large.
    std::ofstream(root / "huge.ini", std::ios::binary) << "USER_KEY=user-1\nCONTEXT_KEY=ctx-1\n"
                                                       << std::string(2u << 20, ';');
    for (const char* name : {"fifo.ini", "huge.ini"})
    {
        // A new capture for each file, so that a record about the first cannot satisfy the check
        // for the second.
        const LogCapture log;
        {
            const Wrenlo core(Utf8ToUtf16((root / name).string()), BaseUrl());
            EXPECT_TRUE(core.userKey_.empty()) << name;
            EXPECT_TRUE(core.contextKey_.empty()) << name;
        }
        EXPECT_FALSE(log.Records().empty()) << name;
    }
}

TEST_F(KeysTest, PlainUserKeyIsReadAndRewrittenProtected)
{
    ConfigFile(SettingsPath()).SetValue("USER_KEY", std::string_view("plain-key"));
    ConfigFile(SettingsPath()).SetValue("CONTEXT_KEY", std::string_view("ctx-9"));
    core_.reset();
    // Building the core is all that happens between the plain value and the checks: reading the
    // settings has to replace the plain key with a protected one, without a call to SetUserKey.
    core_ = std::make_unique<Wrenlo>(SettingsPath(), BaseUrl());
    EXPECT_EQ(core_->userKey_, L"plain-key");
    EXPECT_EQ(core_->contextKey_, "ctx-9");
    const std::string stored = StoredValue(SettingsPath(), "USER_KEY");
    EXPECT_TRUE(IsProtectedUserKey(stored));
    EXPECT_EQ(stored.find("plain-key"), std::string::npos);
}

TEST_F(KeysTest, SettingsThatCannotBeWrittenAreReported)
{
    // The test creates no folder named "missing", so saving to this path has to fail.
    const std::wstring path = SettingsPath() + L"/missing/Wrenlo.ini";
    core_.reset();
    core_ = std::make_unique<Wrenlo>(path, BaseUrl());
    // Starts after the core has been built, so the failure found below belongs to the change of
    // the context key.
    Talvor::Testing::AssertionCapture assertions;
    core_->SetCurrentContextKey("ctx-1", false);
    // The new key counts in memory even though it could not be saved.
    EXPECT_EQ(core_->contextKey_, "ctx-1");
    // The text is the failed expression as written in the core, spaces included, so a change there
    // has to be made here too.
    EXPECT_TRUE(assertions.HasFailure("configFile.SetValue( \"CONTEXT_KEY\", contextKey_ )"));
}

TEST_F(KeysTest, UserKeyNeverReachesTheLogOrTheStatus)
{
    std::vector<std::string> logged;
    {
        // The capture spans setting the key, a run, a key check and a context list, and ends
        // before the collected lines are examined.
        const LogCapture log;
        core_->SetUserKey(L"hidden-key-42");
        RunChain(L"make box");
        Await([&](auto callback) { core_->CheckConnection(callback, true); });
        Await([&](auto callback) { core_->LoadContextsFromServer(callback); });
        logged = log.Utf8Messages();
    }
    // With nothing logged the loop below would pass without having checked a line.
    ASSERT_FALSE(logged.empty());
    for (const auto& line : logged)
        EXPECT_EQ(line.find("hidden-key-42"), std::string::npos) << line;
    EXPECT_EQ(core_->status_.message.find("hidden-key-42"), std::string::npos);
}

} // namespace
} // namespace Talvor::Plugins::Wrenlo
