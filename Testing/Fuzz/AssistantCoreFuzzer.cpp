// The assistant's core driven by a byte program (prompts, loads, marks, deletes, history moves) over a fake
// transport that answers each request, in any order, with any network error and any body. Every chain ends
// with exactly one progress 10 and nothing after it, every request callback runs once and never during the
// call that sent the request, no exception leaves a reply callback, and neither a log line nor the status
// text ever holds the user key.
#include "NativeTools/Log/GlobalLogger.h"
#include "NativeTools/Log/IWriter.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/Log/Logger.h"
#include "NativeTools/TextConversions.h"
#include "Plugins/Wrenlo/Private/HttpClient.h"
#include "Plugins/Wrenlo/Private/Wrenlo.h"
#include "Testing/Fuzz/FuzzCheck.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtNetwork/QNetworkReply>

#include <array>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Talvor::Plugins::Wrenlo;

// The key the constructor hands to the core. Both leak checks search for this exact text in wide
// form, so a narrow text must be converted before it is searched.
constexpr std::wstring_view UserKey = L"uk-7Qz9XvT2pL4mN8cRw3";

// Fails the run as soon as a log line holds the user key.
class KeyWatchingWriter final : public Talvor::Log::IWriter
{
public:
    void Write(const Talvor::Log::LogRecord& record) override
    {
        // Only the message of a record is searched, and a hit aborts at once, while the call that
        // logged it is still on the stack.
        TALVOR_FUZZ_CHECK(record.message.find(UserKey) == std::wstring::npos);
    }
};

// A request the core has sent and the fake transport has not answered yet. Only the callback is
// kept, because the reply is made from the input bytes and never depends on what was asked.
struct Pending
{
    HttpClient::Callback callback;
};

// What a request handed back: how often its callback ran.
struct Outcome
{
    // Shared by the callback and the program's lists, so it can still be read after the core has
    // dropped the callback.
    int calls = 0;
};

// The progress values one GenerateCommand call reported, in order. 5, 7, 10 or a lone 10 passes
// the checks; 5, 10, 10 and 4, 10 fail.
struct Chain
{
    std::vector<std::int32_t> progress;
};

// Zero is Qt's NoError, so a reply with it reaches the core as a success with whatever body the
// input gives.
constexpr std::array<int, 8> NetworkErrors{
    0,
    static_cast<int>(QNetworkReply::ConnectionRefusedError),
    static_cast<int>(QNetworkReply::RemoteHostClosedError),
    static_cast<int>(QNetworkReply::OperationCanceledError),
    static_cast<int>(QNetworkReply::ContentNotFoundError),
    static_cast<int>(QNetworkReply::AuthenticationRequiredError),
    static_cast<int>(QNetworkReply::InternalServerError),
    static_cast<int>(QNetworkReply::ProtocolInvalidOperationError),
};

const std::string& Folder()
{
    // Made once per process and used by every later run, so a file left in it outlives the Program
    // that wrote it.
    static const std::string folder = Talvor::Fuzz::MakeScratchFolder("TalvorAssistantFuzz");
    return folder;
}

class Program
{
public:
    explicit Program(FuzzedDataProvider& input) : input_(input)
    {
        // Settings saved by an earlier run would make the outcome depend on more than the input
        // bytes, so the file goes before the core is built.
        const std::string settings = Folder() + "/Wrenlo.ini";
        ::unlink(settings.c_str());
        core_ = std::make_unique<Wrenlo>(Talvor::AnsiToWide(settings), "http://127.0.0.1:9");
        // Installed before SetUserKey and the first step, so that what they send lands in pending_
        // and not on the network.
        core_->GetHttpClient().SetTransportForTesting(
            [this](const QString&, const QJsonObject*, HttpClient::Callback callback)
            {
                // The callback is only stored here and runs later from Deliver, which keeps
                // replies out of the sending call. A request without a callback has nobody to
                // answer and is dropped.
                if (callback)
                    pending_.push_back(Pending{std::move(callback)});
            });
        HostCallbacks host;
        // The input picks the script result when the core asks for it, so a change in how often
        // the core runs scripts shifts the meaning of the bytes that follow. With no bytes left
        // ConsumeBool gives false, hence the error text.
        host.ExecuteScript = [this](const wchar_t*, std::int32_t, bool)
        { return input_.ConsumeBool() ? std::wstring() : std::wstring(L"error in line 1"); };
        host.GetFeatures = [] { return std::unordered_map<std::string, std::string>{{"units", "cm"}}; };
        host.HideDialog = [] {};
        host.UndoToCheckpoint = [](std::int32_t) {};
        host.RedoToCheckpoint = [](std::int32_t) {};
        host.Redraw = [] {};
        core_->hostCallbacks_ = host;
        core_->SetUserKey(UserKey);
    }

    void Run()
    {
        int steps = 0;
        // The counter is raised before the comparison, so at most 63 steps run, however long the
        // input is.
        while (input_.remaining_bytes() > 0 && ++steps < 64)
        {
            Step(input_.ConsumeIntegralInRange<int>(0, 11));
            CheckStatus();
        }
        // Whatever is still under way ends, so that every chain and every request can be checked; answers
        // that need no reply come from the event loop.
        QCoreApplication::processEvents();
        // A callback may send a new request while it is answered, so the queue is emptied in
        // rounds, oldest first. The limit of 256 turns a core that keeps asking into a failed
        // check below instead of an endless loop.
        for (int round = 0; !pending_.empty() && round < 256; ++round)
            Deliver(0, static_cast<int>(QNetworkReply::OperationCanceledError), QJsonDocument());
        TALVOR_FUZZ_CHECK(pending_.empty());
        for (const auto& chain : chains_)
        {
            // Chains are recorded before GenerateCommand is called, so a prompt refused by an
            // exception must have reported its 10 as well.
            TALVOR_FUZZ_CHECK(!chain->progress.empty() && chain->progress.back() == 10);
            // Written as i + 1 < size to leave out the final 10; the values before it must lie
            // from 5 to 9.
            for (std::size_t i = 0; i + 1 < chain->progress.size(); ++i)
                TALVOR_FUZZ_CHECK(chain->progress[i] >= 5 && chain->progress[i] < 10);
        }
        // A count of 0 here means a lost answer, and 2 means a request answered twice.
        for (const auto& outcome : outcomes_)
            TALVOR_FUZZ_CHECK(outcome->calls == 1);
        for (const auto& outcome : refused_)
            TALVOR_FUZZ_CHECK(outcome->calls == 0);
    }

private:
    // A request's callback: counted, and never run while the call that sent the request is still running.
    Wrenlo::BoolCallback Counting(std::shared_ptr<Outcome> outcome)
    {
        // The bool result is ignored, since random replies can make a request succeed or fail;
        // only the number and the moment of the calls matter.
        return [this, outcome = std::move(outcome)](bool)
        {
            TALVOR_FUZZ_CHECK(!issuing_);
            ++outcome->calls;
        };
    }

    // The callback of a request that must be answered once.
    Wrenlo::BoolCallback Expect()
    {
        auto outcome = std::make_shared<Outcome>();
        // Recorded before the request is sent, so a callback the core drops without running still
        // shows up as a count of 0 in Run.
        outcomes_.push_back(outcome);
        return Counting(std::move(outcome));
    }

    // Runs a call that sends a request, marked as running for the callbacks' check.
    template <typename Call>
    void Issue(Call&& call)
    {
        // The destructor clears the flag even when the call throws, as MarkCorrect may. A flag
        // left set would make the next delivered reply fail the check in Counting. Issue must not
        // be nested, because the inner mark would clear the flag for the outer call.
        struct Mark
        {
            bool& issuing;
            ~Mark() { issuing = false; }
        } mark{issuing_};
        issuing_ = true;
        call();
    }

    void CheckStatus() const
    {
        // The status message is narrow UTF-8 and the key is wide, so the message is converted
        // first.
        TALVOR_FUZZ_CHECK(Talvor::Utf8ToUtf16(core_->status_.message).find(UserKey) == std::wstring::npos);
    }

    void Deliver(std::size_t index, int error, QJsonDocument document)
    {
        // The callback is moved out and its entry erased before it runs, because it may send
        // requests that grow pending_ and would invalidate a reference into it. It also means no
        // entry can be answered twice.
        HttpClient::Callback callback = std::move(pending_[index].callback);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
        try
        {
            callback(error, document);
        }
        catch (...)
        {
            // Unlike in Allowing, a std::logic_error is fatal here too: a reply comes from the
            // network, so no caller broke a precondition.
            std::fprintf(stderr, "An exception left a reply callback\n");
            std::abort();
        }
        // Work the reply queued on the event loop runs now, before the next step looks at the
        // core.
        QCoreApplication::processEvents();
    }

    // Picks a key the core knows or makes up one of at most 8 bytes, possibly empty, so that both
    // known and unknown contexts are asked for.
    std::string Key()
    {
        const auto keys = core_->GetContextKeys();
        if (!keys.empty() && input_.ConsumeBool())
            return keys[input_.ConsumeIntegralInRange<std::size_t>(0, keys.size() - 1)];
        return input_.ConsumeRandomLengthString(8);
    }

    std::int32_t MessageId()
    {
        const auto messages = core_->GetCurrentContextMessages();
        if (!messages.empty() && input_.ConsumeBool())
            return messages[input_.ConsumeIntegralInRange<std::size_t>(0, messages.size() - 1)].id;
        // Reaches negative ids and small ones that may or may not belong to a message.
        return input_.ConsumeIntegralInRange<std::int32_t>(-2, 8);
    }

    // Calls the core may refuse by a failed check (documented preconditions) are allowed to throw.
    template <typename Call>
    static void Allowing(Call&& call)
    {
        // Only std::logic_error and what derives from it, such as std::invalid_argument, is
        // swallowed; another exception leaves the fuzz target and ends the run.
        try
        {
            call();
        }
        catch (const std::logic_error&)
        {
        }
    }

    void Step(int operation)
    {
        switch (operation)
        {
        case 0:
        case 1:
        {
            if (!pending_.empty())
            {
                // Any waiting request can be answered next, so replies overtake each other.
                const auto index = input_.ConsumeIntegralInRange<std::size_t>(0, pending_.size() - 1);
                const int error =
                    NetworkErrors[input_.ConsumeIntegralInRange<std::size_t>(0, NetworkErrors.size() - 1)];
                const std::string body = input_.ConsumeRandomLengthString(512);
                // Bytes that are not valid JSON give a null document, so the core also meets
                // unreadable bodies.
                Deliver(index, error, QJsonDocument::fromJson(QByteArray::fromStdString(body)));
            }
            break;
        }
        case 2:
        {
            // The progress callback holds its own reference to the chain, since values can still
            // arrive after this step has returned.
            auto chain = std::make_shared<Chain>();
            chains_.push_back(chain);
            const std::wstring prompt = Talvor::Utf8ToUtf16(input_.ConsumeRandomLengthString(16));
            const bool noOp = input_.ConsumeBool();
            Allowing(
                [&]
                {
                    // Not wrapped in Issue, because progress may be reported while the call is
                    // still running.
                    core_->GenerateCommand(
                        prompt,
                        [chain](std::int32_t value)
                        {
                            // Nothing follows the final 10.
                            TALVOR_FUZZ_CHECK(chain->progress.empty() || chain->progress.back() != 10);
                            chain->progress.push_back(value);
                        },
                        false, noOp, false);
                });
            break;
        }
        case 3:
            Issue([&] { core_->LoadContextsFromServer(Expect()); });
            break;
        case 4:
            Issue([&] { core_->LoadCurrentContextFromServer(Expect()); });
            break;
        case 5:
        {
            const std::string key = Key();
            const bool reload = input_.ConsumeBool();
            // Expect holds whether or not reload is set: the callback must run once, and not
            // inside this call.
            Issue([&] { core_->SetCurrentContextKey(key, reload, Expect()); });
            break;
        }
        case 6:
        {
            const std::int32_t id = MessageId();
            const bool verify = input_.ConsumeBool();
            // Expect is not used here, because only after the call is it known whether the mark
            // was sent or refused, and so which count is right.
            auto outcome = std::make_shared<Outcome>();
            bool sent = true;
            try
            {
                Issue([&] { core_->MarkCorrect(id, Counting(outcome), verify); });
            }
            catch (const std::logic_error&)
            {
                sent = false;
            }
            // A refused mark sends nothing, so its callback never runs.
            if (sent)
                outcomes_.push_back(outcome);
            else
                refused_.push_back(outcome);
            break;
        }
        case 7:
        {
            // One or two keys, which may be equal. The Span passed below points into this vector,
            // which is gone when the case ends.
            std::vector<std::string> keys{Key()};
            if (input_.ConsumeBool())
                keys.push_back(Key());
            Issue([&] { core_->DeleteHistories(Talvor::Span<const std::string>(keys), Expect()); });
            break;
        }
        case 8:
        {
            const auto entries = static_cast<std::int32_t>(core_->GetEntries().size());
            // One below the first index to one past the last: with 3 entries, -1 to 3.
            const auto target = input_.ConsumeIntegralInRange<std::int32_t>(-1, entries);
            const bool execute = input_.ConsumeBool();
            Allowing([&] { core_->SetCurrentEntryIndex(target, execute); });
            break;
        }
        case 9:
        {
            const bool validateKeys = input_.ConsumeBool();
            Issue([&] { core_->CheckConnection(Expect(), validateKeys); });
            break;
        }
        case 10:
            // Requests already waiting stay in pending_, so replies meant for the old context can
            // arrive after the change.
            core_->StartNewContext();
            break;
        case 11:
        {
            // The id may match no message; as nothing here is wrapped in Allowing, an exception
            // would end the run.
            const std::int32_t id = MessageId();
            core_->SetMessageCheckpoint(id, input_.ConsumeBool());
            core_->SelectLastEntry();
            break;
        }
        }
    }

    FuzzedDataProvider& input_;
    std::unique_ptr<Wrenlo> core_;
    std::deque<Pending> pending_;
    std::vector<std::shared_ptr<Chain>> chains_;
    std::vector<std::shared_ptr<Outcome>> outcomes_;
    std::vector<std::shared_ptr<Outcome>> refused_;
    // True only while Issue runs a call; the callbacks made by Counting read it.
    bool issuing_ = false;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Static, since the event loop and the logger must outlive every run; the global logger is set
    // by address.
    static QCoreApplication application(*argc, *argv);
    static Talvor::Log::Logger logger(Talvor::Log::LogLevels::Debug);
    logger.AddWriter(std::make_shared<KeyWatchingWriter>());
    Talvor::Log::SetGlobalLogger(&logger);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    Program program(input);
    program.Run();
    return 0;
}
