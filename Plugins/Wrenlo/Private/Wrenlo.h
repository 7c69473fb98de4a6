#pragma once
// The conversation core: the user key, the contexts with their messages, the history entries of the
// current context, one prompt chain with its fix attempts, and the status that the window shows. It
// talks to the web service through its HttpClient and to the host through HostCallbacks. Calls must
// not overlap: everything runs on the thread that created the core, replies included. Request
// functions return at once; each callback runs once, later, when its reply has been handled. No
// exception leaves a reply handler: a failure there becomes an Error status and a failed outcome.
// The window reads and writes the data members directly, so they are public.

#include "Plugins/Wrenlo/Private/ConversationRecords.h"
#include "Plugins/Wrenlo/Private/HostCallbacks.h"

#include "NativeTools/Span.h"

#include <QtCore/QJsonObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QJsonDocument;

namespace Talvor::Plugins::Wrenlo
{

class HttpClient;

class Wrenlo
{
public:
    using ProgressCallback = std::function<void(std::int32_t)>;
    using ResultCallback = std::function<void(std::wstring)>;
    using BoolCallback = std::function<void(bool)>;

    // The service endpoint the core talks to unless it is given another.
    static constexpr std::string_view DefaultServerUrl = "https://api.wrenlo.example";

    // Reads the saved user key and context key when the path is not empty. serverUrl: an origin without
    // a trailing slash (tests give a loopback address).
    explicit Wrenlo(std::wstring_view configFilePath, std::string serverUrl = std::string(DefaultServerUrl));
    ~Wrenlo();
    Wrenlo(const Wrenlo&) = delete;
    Wrenlo& operator=(const Wrenlo&) = delete;

    // The base address of every request, narrow.
    const std::string& ServerUrl() const;
    HttpClient& GetHttpClient();

    // Records of the current context; null or empty when no context is current.
    Context* GetCurrentContext();
    Span<const Message> GetCurrentContextMessages();
    // The entries of the current context, built when the cache is empty.
    Span<const Entry> GetEntries();
    // Clears the entries cache and calls the changed callback when it is set.
    void InvalidateEntries();

    // Prompt chain: progress gets 5 to 9 before each fix request and exactly one 10 at the end.
    void GenerateCommand(std::wstring prompt, ProgressCallback progress, bool isFix, bool noOp, bool isError);
    // Appends the message and sends the run request; resultCallback gets the "result" text once.
    // Throws the failed check "Can't have first message as an error" for an error in an empty context.
    void EvaluatePrompt(std::wstring_view prompt, bool isError, bool noOp, ResultCallback resultCallback);
    void GenerateCommandFinished(bool ok, ProgressCallback progress);

    // Keys and contexts.
    void SetUserKey(std::wstring_view userKey);
    // Makes the key current. With reload a non-empty key is loaded from the service (also when it is current
    // already but holds no messages, its load having failed); it is saved in the settings once its load has
    // succeeded, and loaded gets the load's outcome. Any other key is saved now. When nothing is loaded,
    // loaded gets true, after this call has returned.
    void SetCurrentContextKey(std::string_view key, bool reload, BoolCallback loaded = {});
    void StartNewContext();
    // Each request below calls back false on failure; a failed load, delete or mark leaves its reason in
    // status_ (the reply's error text where it has one, else the network error).
    void CheckConnection(BoolCallback callback, bool validateKeys);
    void LoadCurrentContextFromServer(BoolCallback callback);
    void LoadContextsFromServer(BoolCallback callback);
    void DeleteHistories(Span<const std::string> keys, BoolCallback callback);
    // Throws the failed check when no context with messages is current; nothing is sent then.
    void MarkCorrect(std::int32_t messageId, BoolCallback callback, bool verify);
    Span<const std::string> GetContextKeys() const;
    std::int32_t GetContextSize() const;
    bool IsLastContextMessageVerified() const;

    // History.
    void SelectLastEntry();
    std::int32_t FindEntryIndexOfMessage(std::int32_t messageId);
    Message* FindMessage(std::int32_t messageId);
    bool SetMessageCheckpoint(std::int32_t messageId, bool checkpoint);
    // Whether SetCurrentEntryIndex(value, true) reaches its target by undo or redo alone. Throws the
    // failed check "value >= -1" for a backward move below -1.
    bool IsOnlyUndoRedoCommands(std::int32_t value);
    // Moves the current entry; with execute the host follows. Throws the failed check "value >= -1".
    void SetCurrentEntryIndex(std::int32_t value, bool execute);
    void ReplayEntries(std::int32_t end);
    // The index among the current context's messages of the script that the entry stands for: its last
    // message when that is a script the service sent to be run. -1 for an entry out of range or one that
    // ends in an error text, a refusal ("ERR_..."), an empty answer or the answer to a chain's final
    // error report; such an entry is never run and its answer never becomes a verified script.
    std::int32_t FindEntryScript(std::int32_t entryIndex);

    std::wstring balance_;
    std::wstring cost_;
    std::unordered_map<std::string, std::string> features_;
    std::function<void()> changedCallback_;
    HostCallbacks hostCallbacks_;
    CoreStatus status_;
    std::int32_t maxFixAttempts_ = 5;
    std::unordered_map<std::string, Context> contexts_;
    std::vector<std::string> contextsKeys_;
    std::string contextKey_;
    std::int32_t contextSize_ = 0;
    std::int32_t currentEntryIndex_ = -1;
    std::vector<Entry> entries_;
    bool lastContextMessageVerified_ = false;
    std::wstring userKey_;
    std::int32_t model_ = 2;
    std::wstring configFilePath_;
    // The first messages of a context that the service has not named yet.
    std::unique_ptr<Context> pendingNewContext_;

private:
    void OnEvaluatePromptReply(int error, const QJsonDocument& document, Context* context,
                               const ResultCallback& resultCallback);
    void OnGenerateCommandResult(std::wstring result, const ProgressCallback& progress, bool noOp);
    void OnValidateKeysReply(int error, const QJsonDocument& document, const BoolCallback& callback);
    void OnGetContextReply(int error, const QJsonDocument& document, const std::string& key,
                           const BoolCallback& callback);
    void OnGetContextsReply(int error, const QJsonDocument& document, const BoolCallback& callback);
    void OnDeleteHistoriesReply(int error, const QJsonDocument& document, const std::vector<std::string>& keys,
                                const BoolCallback& callback);
    void OnMarkCorrectReply(int error, const QJsonDocument& document, std::int32_t messageId, const std::string& key,
                            const BoolCallback& callback);

    // Sends a GET whose reply handler may throw: the failure becomes an Error status and, unless the
    // handler has answered already, callback(false).
    void GetGuarded(const std::string& url, BoolCallback callback,
                    std::function<void(int, const QJsonDocument&, const BoolCallback&)> handler);
    void ReportHandlerFailure(const char* what);
    // Calls back from the event loop, like a reply; never while the caller is still running.
    void AnswerLater(BoolCallback callback, bool ok);
    QJsonObject BuildRunBody(std::wstring_view prompt, bool isError, bool noOp, std::int32_t target) const;
    std::string EncodedUserKey() const;
    Context* AdoptNewContext(const std::string& key, const std::wstring& label);
    bool SaveSetting(const char* key, std::string_view value, const char* expression);
    // Saves contextKey_ as "CONTEXT_KEY" unless it is saved already.
    void SaveContextKey();
    // Sets the Error status "<action> failed: <reason>": the reply's error text, else the network error,
    // else the fallback.
    void ReportRequestFailure(const char* action, int error, const QJsonDocument& document,
                              const char* fallback = "the answer cannot be read");

    std::string serverUrl_;
    std::unique_ptr<HttpClient> httpClient_;
    std::string savedContextKey_;
    std::wstring pendingScript_;
    std::int32_t fixCount_ = 0;
};

} // namespace Talvor::Plugins::Wrenlo
