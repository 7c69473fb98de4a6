/*
 * Turns prompts into scripts through the web service, has the host run them, and keeps the
 * conversation history with its selected entry. A prompt goes from GenerateCommand through
 * EvaluatePrompt to the service; its reply is stored in a context, and the script is run by
 * GenerateCommandFinished, which sends a script error back as a new prompt until a limit is
 * reached. Messages in contexts_ are the source and entries_ caches their grouping for the current
 * context, so InvalidateEntries has to follow when messages are added or removed. Replies arrive
 * later, when another context may be current.
 */
#include "Plugins/Wrenlo/Private/Wrenlo.h"

#include "Plugins/Wrenlo/Private/HttpClient.h"
#include "Plugins/Wrenlo/Private/QtTextConversions.h"
#include "Plugins/Wrenlo/Private/ServiceProtocol.h"
#include "Plugins/Wrenlo/Private/UserKeyProtection.h"

#include "NativeTools/AssertionHandler.h"
#include "NativeTools/ConfigFile.h"
#include "NativeTools/Log/LogMacros.h"
#include "NativeTools/StringToolsBase.h"
#include "NativeTools/TextConversions.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QObject>
#include <QtNetwork/QNetworkReply>

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace Talvor::Plugins::Wrenlo
{

namespace
{

constexpr int ContentNotFound = static_cast<int>(QNetworkReply::ContentNotFoundError);
constexpr std::wstring_view DebugErrorScript = L"pell mossify";

QString ToQString(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Lets a chain's progress reach the window with exactly one final 10, however the chain ends.
Wrenlo::ProgressCallback ReportingOnce(Wrenlo::ProgressCallback progress)
{
    // The flag is shared because copying a std::function copies the lambda: each copy handed along
    // a chain of fix requests then sees the same final state. A value of 10 or more ends the
    // chain, so after 5, 6, 10 a further 10 or 7 is swallowed.
    auto finished = std::make_shared<bool>(false);
    return [finished, progress = std::move(progress)](std::int32_t value)
    {
        if (*finished)
            return;
        if (value >= 10)
            *finished = true;
        if (progress)
            progress(value);
    };
}

// The service refuses a run by a result that begins with "ERR_".
bool IsErrorCode(std::wstring_view result)
{
    return result.starts_with(L"ERR_");
}

// The answer to validate_keys: an object with the balance text, and members of their own types.
bool IsKeyCheckReply(const QJsonDocument& document)
{
    if (!document.isObject())
        return false;
    const QJsonObject reply = document.object();
    // A missing member passes, since value() gives Undefined for it, and is later read as its
    // default. A JSON null has a type of its own and fails, so {"balance":"3"} is accepted while
    // {"balance":3} or a null lcmv beside the balance is not.
    const auto hasType = [&](const char* key, QJsonValue::Type type)
    {
        const QJsonValue value = reply.value(QLatin1String(key));
        return value.isUndefined() || value.type() == type;
    };
    return reply.value(QLatin1String("balance")).isString() && hasType("context_size", QJsonValue::Double) &&
           hasType("lcmv", QJsonValue::Bool) && hasType("clnt_ver", QJsonValue::Double);
}

std::string JoinKeys(const std::vector<std::string>& keys)
{
    std::string joined;
    for (const auto& key : keys)
    {
        if (!joined.empty())
            joined += ", ";
        joined += key;
    }
    return joined;
}

} // namespace

// Restores the two saved keys but sends nothing: the messages of a restored context are missing
// until SetCurrentContextKey is called with the same key and reload, which finds the context empty
// and loads it. With an empty configFilePath_ nothing is read, and later saves do nothing either.
Wrenlo::Wrenlo(std::wstring_view configFilePath, std::string serverUrl)
    : configFilePath_(configFilePath), serverUrl_(std::move(serverUrl))
{
    if (!configFilePath_.empty())
    {
        ConfigFile configFile(configFilePath_);
        std::string stored;
        if (configFile.GetValue("USER_KEY", stored) && !stored.empty())
        {
            if (IsProtectedUserKey(stored))
            {
                if (!UnprotectUserKey(stored, UserKeyFilePath(configFilePath_), userKey_))
                    TALVOR_LOG_WARNING("The saved user key cannot be opened; please enter it again");
            }
            else
            {
                // A key saved in the clear is taken as it is and saved again in protected form.
                userKey_ = Utf8ToUtf16(stored);
                SetUserKey(std::wstring(userKey_));
            }
        }
        configFile.GetValue("CONTEXT_KEY", contextKey_);
        savedContextKey_ = contextKey_;
    }
    httpClient_ = std::make_unique<HttpClient>();
}

Wrenlo::~Wrenlo()
{
    // The client goes first, while the members that its callbacks reach through this still exist.
    httpClient_.reset();
}

const std::string& Wrenlo::ServerUrl() const
{
    return serverUrl_;
}

HttpClient& Wrenlo::GetHttpClient()
{
    return *httpClient_;
}

// Null means that no key is set or that its context is not known here yet; EvaluatePrompt answers
// both by opening a new one. The pointer leads into contexts_ and is not to be kept across a
// request.
Context* Wrenlo::GetCurrentContext()
{
    if (contextKey_.empty())
        return nullptr;
    const auto found = contexts_.find(contextKey_);
    return found == contexts_.end() ? nullptr : &found->second;
}

Span<const Message> Wrenlo::GetCurrentContextMessages()
{
    const Context* context = GetCurrentContext();
    return context ? Span<const Message>(context->context) : Span<const Message>();
}

// Groups the messages on demand: a User message opens an entry, and what follows up to the next
// User message is attached to it by index. User, Code, Error, Code, User, Code gives two entries,
// one at 0 with 1, 2, 3 following and one at 4 with 5. The cache is rebuilt when empty, so the
// returned view ends with the next InvalidateEntries.
Span<const Entry> Wrenlo::GetEntries()
{
    if (entries_.empty())
    {
        const Span<const Message> messages = GetCurrentContextMessages();
        for (std::int32_t index = 0; index < messages.size(); ++index)
        {
            const Message& message = messages[index];
            if (message.type != Message::Type::User && !entries_.empty())
            {
                entries_.back().followingMessageIndices.push_back(index);
                continue;
            }
            if (message.type != Message::Type::User)
                ReportAssertionFailure(GetAssertionHandler(), TALVOR_SOURCE_LOCATION(),
                                       "message.type == Message::Type::User",
                                       "This shouldn't happen (malformed context)");
            entries_.push_back(Entry{message.body, index, {}, {}});
        }
    }
    return Span<const Entry>(entries_);
}

void Wrenlo::InvalidateEntries()
{
    // The cache is cleared before the callback runs, so a listener that asks for entries gets them
    // rebuilt from the present messages. Errors that ReplayEntries stored in the entries are lost
    // here, as the rebuild starts with empty ones.
    entries_.clear();
    if (changedCallback_)
        changedCallback_();
}

// ---- Prompt chain ----

void Wrenlo::GenerateCommand(std::wstring prompt, ProgressCallback progress, bool isFix, bool noOp, bool isError)
{
    // Only the start of a chain wraps progress and resets fixCount_. A fix request passes on the
    // wrapped callback and the running count; resetting the count there would leave the attempts
    // without a limit.
    if (!isFix)
        progress = ReportingOnce(std::move(progress));
    if (TrimWide(prompt, L" \t\r\n").empty())
    {
        status_ = {CoreStatusLevel::Error, "Please enter some command text"};
        progress(10);
        return;
    }
    if (!isFix)
        fixCount_ = 0;
    if (userKey_.empty())
    {
        TALVOR_LOG_ERROR("No user key set");
        progress(10);
        return;
    }
    EvaluatePrompt(prompt, isError, noOp,
                   [this, progress, noOp](std::wstring result)
                   {
                       // An exception from handling the result would otherwise reach
                       // EvaluatePrompt's guard, which already counts the prompt as answered and
                       // would leave the chain without its 10. If the 10 was already sent,
                       // ReportingOnce drops this one.
                       try
                       {
                           OnGenerateCommandResult(std::move(result), progress, noOp);
                       }
                       catch (const std::exception& exception)
                       {
                           ReportHandlerFailure(exception.what());
                           progress(10);
                       }
                       catch (...)
                       {
                           ReportHandlerFailure("unknown exception");
                           progress(10);
                       }
                   });
}

void Wrenlo::EvaluatePrompt(std::wstring_view prompt, bool isError, bool noOp, ResultCallback resultCallback)
{
    std::int32_t target = -1;
    Context* context = GetCurrentContext();
    const bool opensContext = context == nullptr;
    // pendingNewContext_ holds a context that has no key yet, apart from contexts_, which is
    // looked up by key. Opening another replaces it, and the reply to the first prompt is then
    // dropped because its pointer no longer matches.
    if (opensContext)
    {
        pendingNewContext_ = std::make_unique<Context>();
        context = pendingNewContext_.get();
    }

    if (!isError && !opensContext)
    {
        const Span<const Entry> entries = GetEntries();
        // The last entry needs no cut, and an index of -1 selects none. With four entries, entry 1
        // selected and its messages at 2, 3 and 4, target becomes the id of the message at 4, and
        // the messages from 5 on are erased.
        if (currentEntryIndex_ >= 0 && currentEntryIndex_ < entries.size() - 1)
        {
            // A prompt from an earlier entry follows that entry's last message; later ones are dropped.
            const Entry& entry = entries[currentEntryIndex_];
            const std::int32_t last =
                entry.followingMessageIndices.empty() ? entry.userMessageIndex : entry.followingMessageIndices.back();
            target = context->context[static_cast<std::size_t>(last)].id;
            auto& messages = context->context;
            const auto kept = std::find_if(messages.begin(), messages.end(),
                                           [target](const Message& message) { return message.id == target; });
            // Without an id from the service the cut cannot be named to it, so the local messages
            // stay whole too.
            if (target != -1 && kept != messages.end())
                messages.erase(kept + 1, messages.end());
        }
    }

    if (context->context.empty() && isError)
        ThrowAssertionFailure("!currentContext->context.empty() || !isError", "Can't have first message as an error",
                              TALVOR_SOURCE_LOCATION());

    // The message is stored before the service has answered, with -1 for its id;
    // OnEvaluatePromptReply later puts the real id on the context's last message, which it takes
    // to be this one.
    context->context.push_back(
        Message{isError ? Message::Type::Error : Message::Type::User, std::wstring(prompt), -1, false});
    InvalidateEntries();

    // The reply finds its context again by key (or as the pending new one), never through a pointer
    // that may have gone stale meanwhile.
    const Context* pending = opensContext ? context : nullptr;
    const std::string sentKey = opensContext ? std::string() : contextKey_;
    httpClient_->Post(
        ToQString(serverUrl_ + "/run"), BuildRunBody(prompt, isError, noOp, target),
        [this, resultCallback = std::move(resultCallback), pending, sentKey](int error, QJsonDocument& document)
        {
            // answered records that the result was handed over, so an exception thrown after that
            // does not deliver a second, empty result. answer refers to locals of this reply and
            // must be called before it returns.
            bool answered = false;
            const ResultCallback answer = [&](std::wstring result)
            {
                answered = true;
                resultCallback(std::move(result));
            };
            try
            {
                Context* target = nullptr;
                // The pending pointer is compared, not followed: if the pending context was
                // replaced or adopted meanwhile, target stays null and the reply is dropped.
                if (pending)
                    target = pending == pendingNewContext_.get() ? pendingNewContext_.get() : nullptr;
                else if (const auto found = contexts_.find(sentKey); found != contexts_.end())
                    target = &found->second;
                OnEvaluatePromptReply(error, document, target, answer);
            }
            catch (const std::exception& exception)
            {
                ReportHandlerFailure(exception.what());
                if (!answered)
                    resultCallback(std::wstring());
            }
            catch (...)
            {
                ReportHandlerFailure("unknown exception");
                if (!answered)
                    resultCallback(std::wstring());
            }
        });
}

// Stores the reply in its context and hands the result on last, since the result's handler may run
// the script and send the next prompt, and both need the stored messages. A failed request or a
// lost context gives an empty result, which OnGenerateCommandResult reports as no command.
void Wrenlo::OnEvaluatePromptReply(int error, const QJsonDocument& document, Context* context,
                                   const ResultCallback& resultCallback)
{
    std::wstring result;
    if (error == 0 && !context)
        TALVOR_LOG_WARNING("The context of a prompt is gone; its reply is dropped");
    else if (error == 0)
    {
        const QJsonObject reply = document.object();
        result = ReadWideString(reply, "result");
        const std::string key = ReadUtf8String(reply, "context_key");
        if (context == pendingNewContext_.get() && key.empty())
        {
            // Without a key the new context cannot be kept. A refusal (no credit, unknown user) names no
            // context, and its code still reaches the user; a script would belong to no entry.
            pendingNewContext_.reset();
            context = nullptr;
            if (!IsErrorCode(result))
            {
                TALVOR_LOG_ERROR("The service opened a context without a key");
                result.clear();
            }
        }
        else if (context == pendingNewContext_.get())
            context = AdoptNewContext(key, ReadWideString(reply, "context_label"));
        if (context)
        {
            // Makes the context that was answered the current one without loading it. This path of
            // SetCurrentContextKey leaves entries_ alone, so the InvalidateEntries below is what
            // drops the old grouping.
            if (!key.empty())
                SetCurrentContextKey(key, false);
            // The id belongs to the prompt that EvaluatePrompt stored as the last message, so it
            // must be set before the result is appended behind it.
            const std::int32_t userMessageId = ReadInt(reply, "user_message_id", -1);
            if (userMessageId != -1 && !context->context.empty())
                context->context.back().id = userMessageId;
            context->context.push_back(
                Message{Message::Type::Code, result, ReadInt(reply, "code_message_id", -1), false});
            InvalidateEntries();
        }
        contextSize_ = ReadInt(reply, "context_size", -1);
        cost_ = ReadWideString(reply, "cost");
        balance_ = ReadWideString(reply, "balance");
        TALVOR_LOG_INFO(L"Request cost: ${}, Balance: ${}", cost_, balance_);
    }
    // An unknown user or context empties the current key, so that the next prompt starts a new
    // context instead of repeating the refused key.
    if (result == L"ERR_USER_NOT_FOUND")
        SetCurrentContextKey("", true);
    resultCallback(std::move(result));
}

Context* Wrenlo::AdoptNewContext(const std::string& key, const std::wstring& label)
{
    Context& pending = *pendingNewContext_;
    if (!label.empty())
        pending.label = label;
    if (pending.context.empty())
        ThrowAssertionFailure("!currentContext->context.empty()", "", TALVOR_SOURCE_LOCATION());

    auto [stored, inserted] = contexts_.try_emplace(key);
    if (inserted)
        stored->second = std::move(pending);
    else
    {
        // The context became known meanwhile (a contexts list that raced the prompt): the new
        // messages join it, so the sent message stays the last one.
        for (auto& message : pending.context)
            stored->second.context.push_back(std::move(message));
        if (stored->second.label.empty())
            stored->second.label = pending.label;
    }
    pendingNewContext_.reset();
    if (std::find(contextsKeys_.begin(), contextsKeys_.end(), key) == contextsKeys_.end())
        contextsKeys_.insert(contextsKeys_.begin(), key);
    stored->second.key = AnsiToWide(key);
    return &stored->second;
}

// Sorts the result into nothing, a refusal or a script; only a script sets ok. With noOp the
// result is not run: the chain's last error report uses this, and its status message then stays
// unless the reply is empty or a refusal.
void Wrenlo::OnGenerateCommandResult(std::wstring result, const ProgressCallback& progress, bool noOp)
{
    pendingScript_ = std::move(result);
    bool ok = false;
    if (pendingScript_.empty())
    {
        status_ = {CoreStatusLevel::Error, "Prompt didn't result in a command"};
        TALVOR_LOG_ERROR("Prompt returned empty from server: {}", status_.message);
    }
    else if (IsErrorCode(pendingScript_))
    {
        std::string text;
        if (pendingScript_ == L"ERR_USER_NOT_FOUND")
            text = "User or context key is invalid";
        else if (pendingScript_ == L"ERR_NO_CREDIT")
            text = "No credit remaining. Please top up.";
        else
            text = WideStringToUtf8(pendingScript_);
        status_ = {CoreStatusLevel::Error, std::move(text)};
        pendingScript_.clear();
    }
    else
        ok = true;

    if (noOp)
        progress(10);
    else
        GenerateCommandFinished(ok, progress);
}

// Runs the script and either ends the chain or sends the error back as a fix request. While the
// limit allows it, the first failure reports progress 5 and raises fixCount_ to 1, and the second
// reports 6 and raises it to 2. Once the count has reached maxFixAttempts_, the next error is sent
// with noOp, so that its answer ends the chain instead of being run.
void Wrenlo::GenerateCommandFinished(bool ok, ProgressCallback progress)
{
    if (!ok || pendingScript_.empty())
    {
        progress(10);
        return;
    }
    const bool attemptFlag = fixCount_ == maxFixAttempts_ - 1;
    const std::wstring script = pendingScript_;
    TALVOR_LOG_INFO(L"Executing script: {}\n...", script);

    const Span<const Entry> entries = GetEntries();
    if (entries.empty())
    {
        // A script that belongs to no entry of the current context is not run.
        status_ = {CoreStatusLevel::Error, "Prompt didn't result in a command"};
        TALVOR_LOG_ERROR("Prompt returned empty from server: {}", status_.message);
        pendingScript_.clear();
        progress(10);
        return;
    }
    // Error messages open no entry of their own, so each fix attempt runs under the id of the user
    // message that started the chain.
    const std::int32_t messageId = GetCurrentContextMessages()[entries[entries.size() - 1].userMessageIndex].id;

    const std::wstring error = hostCallbacks_.ExecuteScript(script.c_str(), messageId, attemptFlag);
    if (error.empty())
    {
        status_ = {CoreStatusLevel::Success, "Success (if result is OK, please press \"like\")"};
        TALVOR_LOG_INFO(L"Success! Cost: ${}", cost_);
        pendingScript_.clear();
        SelectLastEntry();
        progress(10);
        return;
    }

    TALVOR_LOG_INFO(L"Error in script (fix attempt {}):\n{}\nProblem Script:\n{}", fixCount_, error, script);
    if (fixCount_ >= maxFixAttempts_)
    {
        status_ = {CoreStatusLevel::Error, "Command failed, adjust your prompt"};
        TALVOR_LOG_ERROR("Could not fix script errors after {} attempts. Aborting.", fixCount_);
        GenerateCommand(error, std::move(progress), true, true, true);
        return;
    }
    status_ = {CoreStatusLevel::Warning, fmt::format("AI script had errors, fixing... (attempt {})", fixCount_ + 1)};
    progress(fixCount_ + 5);
    fixCount_ += 1;
    GenerateCommand(error, std::move(progress), true, false, true);
}

QJsonObject Wrenlo::BuildRunBody(std::wstring_view prompt, bool isError, bool noOp, std::int32_t target) const
{
    QJsonObject body;
    // The text is escaped before it enters the object: a line feed is inserted as a backslash and
    // an n, and writing the QJsonObject out as JSON escapes that backslash once more.
    body.insert("msg", ToQString(EscapeJsonString(WideStringToUtf8(prompt))));
    body.insert("model", model_);
    body.insert("user_key", WideStringToQString(userKey_));
    if (!contextKey_.empty())
        body.insert("context_key", ToQString(contextKey_));
    body.insert("is_error", isError);
    if (noOp)
        body.insert("no_op", true);
    if (!features_.empty())
    {
        QJsonObject features;
        for (const auto& [name, value] : features_)
            features.insert(ToQString(name), ToQString(value));
        body.insert("features", features);
    }
    body.insert("target_prev_message_id", target);
    return body;
}

// ---- Keys, connection check and contexts ----

bool Wrenlo::SaveSetting(const char* key, std::string_view value, const char* expression)
{
    if (configFilePath_.empty())
        return true;
    ConfigFile configFile(configFilePath_);
    if (configFile.SetValue(std::string_view(key), value))
        return true;
    ReportAssertionFailure(GetAssertionHandler(), TALVOR_SOURCE_LOCATION(), expression, nullptr);
    return false;
}

void Wrenlo::SaveContextKey()
{
    // savedContextKey_ mirrors the file and moves only after SaveSetting reports success, so an
    // unchanged key costs no write and a failed one is tried again on the next call.
    if (contextKey_ == savedContextKey_)
        return;
    if (SaveSetting("CONTEXT_KEY", contextKey_, "configFile.SetValue( \"CONTEXT_KEY\", contextKey_ )"))
        savedContextKey_ = contextKey_;
}

void Wrenlo::SetUserKey(std::wstring_view userKey)
{
    userKey_ = userKey;
    if (configFilePath_.empty())
        return;
    // An empty key is saved as an empty value, which the constructor reads as no key. An empty
    // result for a key that is not empty means that sealing failed; the file then keeps its old
    // value while the new key still serves this session.
    const std::string stored =
        userKey_.empty() ? std::string() : ProtectUserKey(userKey_, UserKeyFilePath(configFilePath_));
    if (!userKey_.empty() && stored.empty())
    {
        // Never fall back to saving the key in the clear.
        ReportAssertionFailure(GetAssertionHandler(), TALVOR_SOURCE_LOCATION(),
                               "configFile.SetValue( \"USER_KEY\", userKey_ )", "The user key cannot be protected");
        return;
    }
    SaveSetting("USER_KEY", stored, "configFile.SetValue( \"USER_KEY\", userKey_ )");
}

// Switches the current context. With reload, a changed key also resets the selection and the
// entries, and its messages are requested from the service; without reload the context is taken as
// it stands here, and the caller refreshes the entries. loaded, when given, is answered through
// the load's reply or through AnswerLater.
void Wrenlo::SetCurrentContextKey(std::string_view key, bool reload, BoolCallback loaded)
{
    const auto load = [this](BoolCallback loaded)
    {
        LoadCurrentContextFromServer(
            [this, loaded = std::move(loaded)](bool ok)
            {
                // GetGuarded has by now counted the request as answered and will not call back
                // again, which is why loaded is told of a failure here before the exception goes
                // on.
                try
                {
                    if (ok)
                        InvalidateEntries();
                }
                catch (...)
                {
                    // The caller still hears of the load; the failure goes on to the reply's guard.
                    if (loaded)
                        loaded(false);
                    throw;
                }
                if (loaded)
                    loaded(ok);
            });
    };
    if (key == contextKey_)
    {
        // The service has just named the current key (a run's reply): it exists, so it is kept.
        if (!reload)
            SaveContextKey();
        // A current context whose load failed is asked for again; a loaded one stays as it is.
        else if (!contextKey_.empty() && GetCurrentContextMessages().empty())
            return load(std::move(loaded));
        return AnswerLater(std::move(loaded), true);
    }
    contextKey_ = std::string(key);
    // A key to be loaded is saved once its load has succeeded; until then the previous one stays saved.
    if (!reload || contextKey_.empty())
        SaveContextKey();
    if (!reload)
        return AnswerLater(std::move(loaded), true);
    if (!contextKey_.empty())
    {
        // The old messages go before the load. If the load fails the context stays empty, and that
        // emptiness is what lets a second call with the same key ask again.
        if (const auto found = contexts_.find(contextKey_); found != contexts_.end())
            found->second.context.clear();
        load(std::move(loaded));
    }
    else
        AnswerLater(std::move(loaded), true);
    currentEntryIndex_ = -1;
    InvalidateEntries();
}

void Wrenlo::AnswerLater(BoolCallback callback, bool ok)
{
    if (!callback)
        return;
    // Queued on the client, so that it is dropped with the core like every reply still under way.
    QMetaObject::invokeMethod(
        httpClient_.get(),
        [this, callback = std::move(callback), ok]
        {
            try
            {
                callback(ok);
            }
            catch (const std::exception& exception)
            {
                ReportHandlerFailure(exception.what());
            }
            catch (...)
            {
                ReportHandlerFailure("unknown exception");
            }
        },
        Qt::QueuedConnection);
}

void Wrenlo::StartNewContext()
{
    SetCurrentContextKey("", true);
    contextSize_ = 0;
}

std::string Wrenlo::EncodedUserKey() const
{
    return EncodeUrlValue(WideStringToUtf8(userKey_));
}

// Picks the reason in a fixed order: the reply's message, then its error_string, then the network
// error's text, or fallback when the request itself succeeded. An empty history thus reads
// "Loading the history failed: the service sent no messages".
void Wrenlo::ReportRequestFailure(const char* action, int error, const QJsonDocument& document, const char* fallback)
{
    const QJsonObject reply = document.object();
    std::string reason = ReadUtf8String(reply, "message");
    if (reason.empty())
        reason = ReadUtf8String(reply, "error_string");
    if (reason.empty())
        reason = error != 0 ? NetworkErrorText(error) : fallback;
    status_ = {CoreStatusLevel::Error, fmt::format("{} failed: {}", action, reason)};
}

void Wrenlo::ReportHandlerFailure(const char* what)
{
    status_ = {CoreStatusLevel::Error, what};
    TALVOR_LOG_ERROR("Reply handler failed: {}", what);
}

// Sends a GET request whose handler runs inside a guard: the callback gets false when the handler
// throws before answering, and no second answer when it throws afterwards. The handler is given
// answer instead of the callback and must call it before returning, because answer refers to
// locals of the reply. An empty callback is allowed.
void Wrenlo::GetGuarded(const std::string& url, BoolCallback callback,
                        std::function<void(int, const QJsonDocument&, const BoolCallback&)> handler)
{
    httpClient_->Get(
        ToQString(url),
        [this, callback = std::move(callback), handler = std::move(handler)](int error, QJsonDocument& document)
        {
            bool answered = false;
            const BoolCallback answer = [&](bool ok)
            {
                answered = true;
                if (callback)
                    callback(ok);
            };
            try
            {
                handler(error, document, answer);
            }
            catch (const std::exception& exception)
            {
                ReportHandlerFailure(exception.what());
                if (!answered && callback)
                    callback(false);
            }
            catch (...)
            {
                ReportHandlerFailure("unknown exception");
                if (!answered && callback)
                    callback(false);
            }
        });
}

void Wrenlo::CheckConnection(BoolCallback callback, bool validateKeys)
{
    if (!validateKeys)
    {
        GetGuarded(serverUrl_ + "/health", std::move(callback),
                   [](int error, const QJsonDocument&, const BoolCallback& answer) { answer(error == 0); });
        return;
    }
    const std::string contextPart =
        contextKey_.empty() ? std::string() : fmt::format("&context_key={}", EncodeUrlValue(contextKey_));
    GetGuarded(fmt::format("{}/validate_keys?user_key={}{}", serverUrl_, EncodedUserKey(), contextPart),
               std::move(callback),
               [this](int error, const QJsonDocument& document, const BoolCallback& answer)
               { OnValidateKeysReply(error, document, answer); });
}

// The order of the checks matters. A 404 or ERR_USER_NOT_FOUND drops the current context, whereas
// another request error or an unreadable body answers false and leaves it, so a broken connection
// does not cost the user the context.
void Wrenlo::OnValidateKeysReply(int error, const QJsonDocument& document, const BoolCallback& callback)
{
    const QJsonObject reply = document.object();
    if (error == ContentNotFound)
    {
        const QString message = reply.value(QLatin1String("message")).toString("User or context not found");
        status_ = {CoreStatusLevel::Error, message.toStdString()};
        SetCurrentContextKey("", true);
        callback(false);
        return;
    }
    if (error != 0)
    {
        callback(false);
        return;
    }
    if (!IsKeyCheckReply(document))
    {
        // A body that is not the service's answer (a proxy's page, a cut-off reply) proves no key.
        TALVOR_LOG_WARNING("The answer to the key check cannot be read; checking again");
        callback(false);
        return;
    }
    std::wstring balance = ReadWideString(reply, "balance");
    if (balance == L"ERR_USER_NOT_FOUND")
    {
        status_ = {CoreStatusLevel::Error, "User or context key not found"};
        SetCurrentContextKey("", true);
        callback(false);
        return;
    }
    contextSize_ = ReadInt(reply, "context_size", 0);
    lastContextMessageVerified_ = ReadBool(reply, "lcmv");
    // A missing version reads as 0 and passes. With ClientProtocolVersion at 1, a reply of 2 is
    // refused with the text "Please update Wrenlo client to v2+ (current: v1)", and balance_ keeps
    // its old value.
    const std::int32_t version = ReadInt(reply, "clnt_ver", 0);
    if (version > ClientProtocolVersion)
    {
        status_ = {CoreStatusLevel::Error,
                   fmt::format("Please update Wrenlo client to v{}+ (current: v{})", version, ClientProtocolVersion)};
        callback(false);
        return;
    }
    balance_ = std::move(balance);
    callback(true);
}

void Wrenlo::LoadCurrentContextFromServer(BoolCallback callback)
{
    const std::string key = contextKey_;
    GetGuarded(
        fmt::format("{}/get_context?user_key={}&context_key={}", serverUrl_, EncodedUserKey(), EncodeUrlValue(key)),
        std::move(callback),
        [this, key](int error, const QJsonDocument& document, const BoolCallback& answer)
        { OnGetContextReply(error, document, key, answer); });
}

void Wrenlo::OnGetContextReply(int error, const QJsonDocument& document, const std::string& key,
                               const BoolCallback& callback)
{
    const QJsonArray messages = document.object().value(QLatin1String("messages")).toArray();
    if (error != 0 || messages.isEmpty())
    {
        ReportRequestFailure("Loading the history", error, document, "the service sent no messages");
        callback(false);
        return;
    }
    if (key.empty())
        ThrowAssertionFailure("!currentContextKey.empty()", "", TALVOR_SOURCE_LOCATION());

    // The messages go to the context that was asked for, even when another one is current by now.
    Context& context = contexts_[key];
    // The history is replaced as a whole: messages added here since the request are dropped, and
    // each loaded message starts without a checkpoint.
    context.context.clear();
    for (const auto& value : messages)
    {
        const QJsonObject message = value.toObject();
        context.context.push_back(Message{static_cast<Message::Type>(ReadInt(message, "message_type", -1)),
                                          ReadWideString(message, "body"), ReadInt(message, "id", -1), false});
    }
    if (key == contextKey_)
    {
        SaveContextKey();
        InvalidateEntries();
        // SelectLastEntry counts the entries, so it has to follow InvalidateEntries; called
        // earlier, it could count the cached grouping of the old messages.
        SelectLastEntry();
    }
    callback(true);
}

void Wrenlo::LoadContextsFromServer(BoolCallback callback)
{
    GetGuarded(fmt::format("{}/get_contexts?user_key={}", serverUrl_, EncodedUserKey()), std::move(callback),
               [this](int error, const QJsonDocument& document, const BoolCallback& answer)
               { OnGetContextsReply(error, document, answer); });
}

void Wrenlo::OnGetContextsReply(int error, const QJsonDocument& document, const BoolCallback& callback)
{
    if (error != 0)
    {
        callback(false);
        return;
    }
    const QJsonArray list = document.object().value(QLatin1String("contexts")).toArray();
    if (!list.isEmpty())
    {
        contextsKeys_.clear();
        for (const auto& value : list)
        {
            const QJsonObject item = value.toObject();
            const std::string key = ReadUtf8String(item, "key");
            // operator[] keeps a context that is already known, so its loaded messages survive a
            // refreshed list; only the id, key, label and features are overwritten.
            Context& context = contexts_[key];
            context.id = ReadInt(item, "id", -1);
            context.key = AnsiToWide(key);
            context.label = ReadWideString(item, "label");
            context.features = ReadWideString(item, "features");
            contextsKeys_.push_back(key);
        }
    }
    callback(true);
}

void Wrenlo::DeleteHistories(Span<const std::string> keys, BoolCallback callback)
{
    // The keys are copied because the span may view contextsKeys_ itself, through GetContextKeys,
    // and OnDeleteHistoriesReply erases from that list while it walks the keys. JoinKeys turns a
    // and b into "a, b", which is encoded as one value, "a%2C%20b".
    std::vector<std::string> copied(keys.begin(), keys.end());
    const std::string url = fmt::format("{}/delete_contexts?user_key={}&context_keys={}", serverUrl_, EncodedUserKey(),
                                        EncodeUrlValue(JoinKeys(copied)));
    GetGuarded(url, std::move(callback),
               [this, copied](int error, const QJsonDocument& document, const BoolCallback& answer)
               { OnDeleteHistoriesReply(error, document, copied, answer); });
}

void Wrenlo::OnDeleteHistoriesReply(int error, const QJsonDocument& document, const std::vector<std::string>& keys,
                                    const BoolCallback& callback)
{
    if (error != 0)
    {
        ReportRequestFailure("Deleting the history", error, document);
        callback(false);
        return;
    }
    for (const auto& key : keys)
    {
        // The service has deleted the context, so it goes here too, listed or not.
        const auto listed = std::find(contextsKeys_.begin(), contextsKeys_.end(), key);
        if (listed == contextsKeys_.end())
            ReportAssertionFailure(GetAssertionHandler(), TALVOR_SOURCE_LOCATION(), "index != -1", nullptr);
        else
            contextsKeys_.erase(listed);
        contexts_.erase(key);
        if (key == contextKey_)
            SetCurrentContextKey("", true);
    }
    callback(true);
}

void Wrenlo::MarkCorrect(std::int32_t messageId, BoolCallback callback, bool verify)
{
    if (GetCurrentContextMessages().empty() || contextKey_.empty())
        ThrowAssertionFailure("!GetCurrentContextMessages().empty() && !contextKey_.empty()", "",
                              TALVOR_SOURCE_LOCATION());
    GetGuarded(
        fmt::format("{}/mark_correct?user_key={}&context_key={}&message_id={}&verify={}", serverUrl_, EncodedUserKey(),
                    EncodeUrlValue(contextKey_), messageId, verify ? "true" : "false"),
        std::move(callback),
        [this, messageId, key = contextKey_](int error, const QJsonDocument& document, const BoolCallback& answer)
        { OnMarkCorrectReply(error, document, messageId, key, answer); });
}

void Wrenlo::OnMarkCorrectReply(int error, const QJsonDocument& document, std::int32_t messageId,
                                const std::string& key, const BoolCallback& callback)
{
    if (error != 0)
    {
        ReportRequestFailure("Marking the result", error, document);
        callback(false);
        return;
    }
    const std::wstring errorString = ReadWideString(document.object(), "error_string");
    if (!errorString.empty())
    {
        TALVOR_LOG_ERROR(L"Mark Correct error: {}", errorString);
        ReportRequestFailure("Marking the result", error, document);
        callback(false);
        return;
    }
    // Another context became current meanwhile: the marked one is loaded again, mark included, when it
    // is chosen, and the message id is not to be looked for among the current one's.
    if (key != contextKey_)
    {
        callback(true);
        return;
    }
    if (!GetCurrentContextMessages().empty())
    {
        Context* currentContext = GetCurrentContext();
        if (currentContext == nullptr)
            ThrowAssertionFailure("currentContext != nullptr", "", TALVOR_SOURCE_LOCATION());
        // messageId may be that of the user message or of one that follows it; either leads to the
        // entry, whose last message is the script to be toggled. An id that is not found throws,
        // and GetGuarded then answers false.
        const std::int32_t entryIndex = FindEntryIndexOfMessage(messageId);
        if (entryIndex == -1)
            ThrowAssertionFailure("entryIndex != -1", "", TALVOR_SOURCE_LOCATION());
        // Only a script turns into a verified one and back; an error text or a refusal stays what it is.
        if (const std::int32_t script = FindEntryScript(entryIndex); script != -1)
        {
            Message& message = currentContext->context[static_cast<std::size_t>(script)];
            message.type = message.type == Message::Type::Code ? Message::Type::VerifiedCode : Message::Type::Code;
        }
        InvalidateEntries();
    }
    callback(true);
}

Span<const std::string> Wrenlo::GetContextKeys() const
{
    return Span<const std::string>(contextsKeys_);
}

std::int32_t Wrenlo::GetContextSize() const
{
    return contextSize_;
}

bool Wrenlo::IsLastContextMessageVerified() const
{
    return lastContextMessageVerified_;
}

// ---- History ----

void Wrenlo::SelectLastEntry()
{
    currentEntryIndex_ = GetEntries().size() - 1;
}

// A result of -1 means not found. As an argument -1 is no usable id, because messages that the
// service has not numbered hold -1 too and the first of them would match.
std::int32_t Wrenlo::FindEntryIndexOfMessage(std::int32_t messageId)
{
    const Span<const Entry> entries = GetEntries();
    const Span<const Message> messages = GetCurrentContextMessages();
    for (std::int32_t index = 0; index < entries.size(); ++index)
    {
        const Entry& entry = entries[index];
        if (messages[entry.userMessageIndex].id == messageId)
            return index;
        for (const std::int32_t following : entry.followingMessageIndices)
            if (messages[following].id == messageId)
                return index;
    }
    return -1;
}

Message* Wrenlo::FindMessage(std::int32_t messageId)
{
    for (auto& [key, context] : contexts_)
        for (auto& message : context.context)
            if (message.id == messageId)
                return &message;
    return nullptr;
}

// The checkpoint lives in the message, not in the entry, and so survives InvalidateEntries;
// loading the context again resets it.
bool Wrenlo::SetMessageCheckpoint(std::int32_t messageId, bool checkpoint)
{
    Message* message = FindMessage(messageId);
    if (!message)
        return false;
    message->checkpoint = checkpoint;
    return true;
}

// Tells whether a move to value could be made by the host's undo and redo alone, without running
// scripts, so its choices have to stay in step with SetCurrentEntryIndex. With five entries and
// entry 1 current, moving to 3 depends on the checkpoint of entry 3, moving to 4 on that of entry
// 4, and moving back to 0 on that of entry 1.
bool Wrenlo::IsOnlyUndoRedoCommands(std::int32_t value)
{
    const Span<const Entry> entries = GetEntries();
    const Span<const Message> messages = GetCurrentContextMessages();
    const std::int32_t count = entries.size();
    const std::int32_t current = currentEntryIndex_;
    const auto hasCheckpoint = [&](std::int32_t index) { return messages[entries[index].userMessageIndex].checkpoint; };

    if (value > current)
    {
        if (value < count - 1)
            return hasCheckpoint(value);
        // Covers an empty history as well: with a count of 0 and current at -1, count - 1 is -1
        // and no entry is looked up.
        if (current >= count - 1)
            return true;
        return hasCheckpoint(count - 1);
    }
    if (value < -1)
        ThrowAssertionFailure("value >= -1", "", TALVOR_SOURCE_LOCATION());
    // There is no entry after the last one to undo to.
    if (value + 1 >= count)
        return false;
    return hasCheckpoint(value + 1);
}

// Moves the selection, and with execute brings the host along. Going forward uses a redo where the
// target entry has a checkpoint and runs the scripts again where it has none; going back uses an
// undo, to the checkpoint of the first entry left behind, or changes the index alone.
void Wrenlo::SetCurrentEntryIndex(std::int32_t value, bool execute)
{
    const std::int32_t current = currentEntryIndex_;
    if (value == current)
        return;
    if (!execute)
    {
        currentEntryIndex_ = value;
        return;
    }
    const Span<const Entry> entries = GetEntries();
    const Span<const Message> messages = GetCurrentContextMessages();
    const std::int32_t count = entries.size();
    const auto userMessage = [&](std::int32_t index) -> const Message&
    { return messages[entries[index].userMessageIndex]; };

    if (value > current)
    {
        if (value < count - 1)
        {
            if (userMessage(value).checkpoint)
                hostCallbacks_.RedoToCheckpoint(userMessage(value).id);
            else
                ReplayEntries(value + 1);
        }
        else if (current < count - 1 && !userMessage(count - 1).checkpoint)
            ReplayEntries(count);
        else
            hostCallbacks_.RedoToCheckpoint(-1);
    }
    else
    {
        if (value < -1)
            ThrowAssertionFailure("value >= -1", "", TALVOR_SOURCE_LOCATION());
        if (value + 1 < count && userMessage(value + 1).checkpoint)
            hostCallbacks_.UndoToCheckpoint(userMessage(value + 1).id);
    }
    // Set last, because ReplayEntries starts from the old currentEntryIndex_.
    currentEntryIndex_ = value;
}

// Gives the index within the context's messages, not a message id, of the script an entry ends
// with, or -1 if it ends with anything else. ReplayEntries uses it to decide what to run and
// OnMarkCorrectReply to decide what to mark.
std::int32_t Wrenlo::FindEntryScript(std::int32_t entryIndex)
{
    const Span<const Entry> entries = GetEntries();
    if (entryIndex < 0 || entryIndex >= entries.size())
        return -1;
    const auto& following = entries[entryIndex].followingMessageIndices;
    if (following.empty())
        return -1;
    const Span<const Message> messages = GetCurrentContextMessages();
    const Message& last = messages[following.back()];
    if (last.type != Message::Type::Code && last.type != Message::Type::VerifiedCode)
        return -1;
    // A refusal is stored with type Code by OnEvaluatePromptReply, so the type alone does not
    // prove a script.
    if (last.body.empty() || IsErrorCode(last.body))
        return -1;
    // A chain sends at most maxFixAttempts_ fix requests; one error more is its final report, and what
    // answers the report is never run. Counting keeps this true for a history loaded from the service.
    const auto errors = std::count_if(following.begin(), following.end(),
                                      [&](std::int32_t index) { return messages[index].type == Message::Type::Error; });
    // If maxFixAttempts_ were 3, a chain with three Error messages could still end in a script to
    // run, while a fourth Error message is the report and its answer yields -1.
    if (errors > maxFixAttempts_)
        return -1;
    return following.back();
}

// Runs the entries from the one after the current up to, but not including, end: with entry 1
// current and an end of 4, entries 2 and 3. An entry that cannot be run is logged and skipped, and
// a failed script does not stop those behind it.
void Wrenlo::ReplayEntries(std::int32_t end)
{
    for (std::int32_t index = currentEntryIndex_ + 1; index < end; ++index)
    {
        // The entries are read again for each one: the host's reports during a run may touch the core.
        const Span<const Entry> entries = GetEntries();
        if (index >= entries.size())
            break;
        const Span<const Message> messages = GetCurrentContextMessages();
        const Entry& entry = entries[index];
        if (entry.followingMessageIndices.empty())
        {
            TALVOR_LOG_ERROR("Invalid entry (no commands)");
            continue;
        }
        const Message& last = messages[entry.followingMessageIndices.back()];
        if (last.type == Message::Type::Error)
        {
            TALVOR_LOG_WARNING("Entry not executed, it has unresolved errors");
            continue;
        }
        if (FindEntryScript(index) == -1)
        {
            TALVOR_LOG_WARNING("Entry not executed, the service sent no script for it");
            continue;
        }
        // Copied, because last refers into messages that the host's reports may change during the
        // run.
        const std::wstring script = last.body;
        const std::int32_t messageId = messages[entry.userMessageIndex].id;
        if (script == DebugErrorScript)
        {
            entries_[static_cast<std::size_t>(index)].error = L"debug_make_error";
            TALVOR_LOG_ERROR("Purposefully continued debug_make_error chain");
            status_ = {CoreStatusLevel::Success, "Purposefully continued debug_make_error chain"};
            continue;
        }
        TALVOR_LOG_INFO(L"Executing script: {}\n...", script);
        std::wstring error = hostCallbacks_.ExecuteScript(script.c_str(), messageId, false);
        if (!error.empty())
        {
            TALVOR_LOG_ERROR(L"Cannot execute script: {}", error);
            status_ = {CoreStatusLevel::Error, "Error executing script, see log"};
        }
        // The run may have emptied entries_ through InvalidateEntries; an error is then kept only
        // in the log and in status_.
        if (index < static_cast<std::int32_t>(entries_.size()))
            entries_[static_cast<std::size_t>(index)].error = std::move(error);
    }
}

} // namespace Talvor::Plugins::Wrenlo
