/*
 * Answers the assistant's HTTP protocol from memory. A request is copied into a record, routed by
 * Dispatch to the method for its path, and the resulting Reply is altered by the next queued fault
 * before Send writes it to the socket as HTTP text. The endpoint methods share the balances, the
 * list of contexts and one message counter, and prompts draw their scripts from a table whose
 * failure countdown is kept per context. There is no locking, so set-up calls and requests have to
 * run on the same thread. Pointers into the context list last only until a context is added or
 * deleted.
 */
#include "StandIns/WrenloService/WrenloService.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>

#include <algorithm>
#include <utility>

namespace Talvor
{

namespace
{

// Methods outside the list become "OTHER", which Dispatch answers with 404 like anything else that
// is neither GET nor a POST to /run.
QByteArray MethodName(QHttpServerRequest::Method method)
{
    switch (method)
    {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    default:
        return "OTHER";
    }
}

// Codes without an entry get a neutral word, so a fault can use any status and the status line
// still has its three parts.
QByteArray ReasonPhrase(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Amounts travel as text with two decimals: 0.75 becomes "0.75" and 1 becomes "1.00".
QString Money(double value)
{
    return QString::number(value, 'f', 2);
}

QJsonObject Message(const QString& text)
{
    return QJsonObject{{"message", text}};
}

} // namespace

// When a header was sent more than once, the first one wins.
QByteArray RecordedRequest::Header(const QByteArray& name) const
{
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    return {};
}

bool RecordedRequest::HasHeader(const QByteArray& name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// Percent escapes are decoded, but a literal "+" stays a plus and is not read as a space.
QString RecordedRequest::QueryValue(const QString& key) const
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QJsonObject RecordedRequest::Json() const
{
    return QJsonDocument::fromJson(body).object();
}

// Without rawBody the computed JSON goes out under the new status. An empty QByteArray is a value
// too and gives a reply with no body at all.
ServiceFault ServiceFault::Status(int status, std::optional<QByteArray> rawBody)
{
    ServiceFault fault;
    fault.status = status;
    fault.rawBody = std::move(rawBody);
    return fault;
}

ServiceFault ServiceFault::Body(QByteArray rawBody)
{
    ServiceFault fault;
    fault.rawBody = std::move(rawBody);
    return fault;
}

ServiceFault ServiceFault::Overriding(QJsonObject overrides)
{
    ServiceFault fault;
    fault.overrides = std::move(overrides);
    return fault;
}

ServiceFault ServiceFault::Delayed(int delayMs)
{
    ServiceFault fault;
    fault.delayMs = delayMs;
    return fault;
}

ServiceFault ServiceFault::Redirect(QByteArray location)
{
    ServiceFault fault;
    fault.status = 307;
    // Set but empty, which suppresses the JSON that was computed for the request.
    fault.rawBody = QByteArray();
    fault.location = std::move(location);
    return fault;
}

WrenloService::WrenloService(QObject* parent) : QAbstractHttpServer(parent) {}

WrenloService::~WrenloService() = default;

quint16 WrenloService::Listen(quint16 port)
{
    // The port really bound is kept, since BaseUrl needs it when port 0 was asked for.
    port_ = listen(QHostAddress::LocalHost, port);
    return port_;
}

QString WrenloService::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

// Adding a known user again replaces the balance; it does not add to it.
void WrenloService::AddUser(const QString& userKey, double balance)
{
    balances_.insert(userKey, balance);
}

double WrenloService::Balance(const QString& userKey) const
{
    return balances_.value(userKey, 0.0);
}

void WrenloService::SetCostPerRun(double cost)
{
    costPerRun_ = cost;
}

void WrenloService::SetClientVersion(int version)
{
    clientVersion_ = version;
}

// A message that already has an id keeps it, and the counter does not move for it. Adding can
// reallocate the list, so pointers from FindContext or FindOwnContext must be fetched again
// afterwards.
QString WrenloService::AddContext(const QString& userKey, const QString& label, std::vector<ServiceMessage> messages,
                                  const QString& features)
{
    ServiceContext context;
    context.id = nextContextId_++;
    context.key = QStringLiteral("ctx-%1").arg(context.id);
    context.userKey = userKey;
    context.label = label;
    context.features = features;
    for (auto& message : messages)
        if (message.id == -1)
            message.id = nextMessageId_++;
    context.messages = std::move(messages);
    contexts_.push_back(std::move(context));
    // Read from the stored element because the local context has been moved from.
    return contexts_.back().key;
}

const ServiceContext* WrenloService::FindContext(const QString& key) const
{
    const auto found = std::find_if(contexts_.begin(), contexts_.end(), [&](const auto& c) { return c.key == key; });
    return found == contexts_.end() ? nullptr : &*found;
}

QStringList WrenloService::ContextKeys(const QString& userKey) const
{
    QStringList keys;
    // Contexts are appended as they are made, so walking backwards gives the newest first.
    for (auto it = contexts_.rbegin(); it != contexts_.rend(); ++it)
        if (it->userKey == userKey)
            keys.append(it->key);
    return keys;
}

// Replaces the whole entry for the prompt. A countdown already running in a context keeps its
// number, but its next fix reads the new scripts.
void WrenloService::SetAnswer(const QString& prompt, const QString& script, int failures, const QString& failingScript)
{
    answers_[prompt] = Answer{script, failures, failingScript};
}

void WrenloService::InjectFault(const QString& path, const ServiceFault& fault)
{
    faults_[path].push_back(fault);
}

void WrenloService::ClearFaults()
{
    faults_.clear();
}

// This is the live list, not a snapshot: a later request can move its elements, so references to
// them should not be held across one.
const std::vector<RecordedRequest>& WrenloService::Requests() const
{
    return requests_;
}

std::vector<RecordedRequest> WrenloService::RequestsTo(const QString& path) const
{
    std::vector<RecordedRequest> found;
    std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(found),
                 [&](const auto& request) { return request.path == path; });
    return found;
}

void WrenloService::ClearRequests()
{
    requests_.clear();
}

// Recording comes first and the fault last, so a request that is dropped or answered with an error
// has still been recorded and has still changed balances and contexts. Returning true in both
// branches tells the base class that the request is taken care of.
bool WrenloService::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    RecordedRequest recorded;
    recorded.method = MethodName(request.method());
    const QUrl url = request.url();
    // The decoded path serves for routing and fault look-up, while target keeps the escapes for
    // tests that compare the raw form.
    recorded.path = url.path(QUrl::FullyDecoded);
    recorded.target = url.path(QUrl::FullyEncoded).toUtf8();
    if (url.hasQuery())
        recorded.target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    recorded.query = request.query();
    recorded.headers = request.headers();
    recorded.body = request.body();
    requests_.push_back(recorded);

    Reply reply = Dispatch(recorded);

    ServiceFault fault;
    auto queue = faults_.find(recorded.path);
    if (queue != faults_.end() && !queue->second.empty())
    {
        // Copied before the count is lowered, as pop_front destroys the queued one. With times = 3
        // the count goes 3, 2, 1 over three requests and the fault leaves the queue on the third.
        fault = queue->second.front();
        if (--queue->second.front().times <= 0)
            queue->second.pop_front();
    }
    if (fault.status != 0)
        reply.status = fault.status;
    // Overrides go in before removals, so a member named in both ends up missing. Neither shows
    // when the reply has a raw body, because Send prefers that to the JSON.
    for (auto it = fault.overrides.begin(); it != fault.overrides.end(); ++it)
        reply.json.insert(it.key(), it.value());
    for (const auto& member : fault.removed)
        reply.json.remove(member);
    if (fault.rawBody)
        reply.rawBody = fault.rawBody;

    if (fault.drop)
    {
        // The connection may close and its socket be deleted before the timer fires; the guarded
        // pointer is null then. With no delay the abort still waits for the next turn of the event
        // loop.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(fault.delayMs, this,
                           [guarded]
                           {
                               if (guarded)
                                   guarded->abort();
                           });
        return true;
    }
    Send(socket, reply, fault.delayMs, fault.location);
    return true;
}

void WrenloService::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    Send(socket, Reply{404, Message("Not found"), {}}, 0);
}

// Writes the status line, headers and body by hand, which lets a fault send any status, body or
// location. An empty body goes out without a content type.
void WrenloService::Send(QTcpSocket* socket, const Reply& reply, int delayMs, const QByteArray& location)
{
    const QByteArray body = reply.rawBody ? *reply.rawBody : QJsonDocument(reply.json).toJson(QJsonDocument::Compact);
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + ReasonPhrase(reply.status) + "\r\n";
    if (!body.isEmpty())
        bytes += "Content-Type: application/json\r\n";
    if (!location.isEmpty())
        bytes += "Location: " + location + "\r\n";
    // The connection stays open, so this length is how the client knows where the body ends.
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += "Connection: keep-alive\r\n\r\n";
    bytes += body;

    QPointer<QTcpSocket> guarded(socket);
    // Captures copies because a delayed write runs after this method and its reply are gone. The
    // state check skips a socket that still exists but has been closed by the client.
    auto write = [guarded, bytes]
    {
        if (guarded && guarded->state() == QAbstractSocket::ConnectedState)
            guarded->write(bytes);
    };
    if (delayMs > 0)
        QTimer::singleShot(delayMs, this, write);
    else
        write();
}

// Only /run takes POST. A GET to /run passes every comparison and ends in the final 404.
WrenloService::Reply WrenloService::Dispatch(const RecordedRequest& request)
{
    if (request.path == QLatin1String("/run") && request.method == "POST")
        return Run(request);
    if (request.method != "GET")
        return Reply{404, Message("Not found"), {}};
    if (request.path == QLatin1String("/health"))
        return Reply{200, QJsonObject{{"status", "ok"}}, {}};
    if (request.path == QLatin1String("/validate_keys"))
        return ValidateKeys(request);
    if (request.path == QLatin1String("/mark_correct"))
        return MarkCorrect(request);
    if (request.path == QLatin1String("/get_context"))
        return GetContext(request);
    if (request.path == QLatin1String("/get_contexts"))
        return GetContexts(request);
    if (request.path == QLatin1String("/delete_contexts"))
        return DeleteContexts(request);
    if (request.path == QLatin1String("/top_up"))
        return Reply{200, {}, QByteArray("<html><body>Top up</body></html>")};
    return Reply{404, Message("Not found"), {}};
}

// Both key and owner must match, so another user's context looks the same as one that does not
// exist.
ServiceContext* WrenloService::FindOwnContext(const QString& userKey, const QString& key)
{
    const auto found = std::find_if(contexts_.begin(), contexts_.end(),
                                    [&](const auto& c) { return c.key == key && c.userKey == userKey; });
    return found == contexts_.end() ? nullptr : &*found;
}

// Picks the script and advances the failure countdown of the context. With failures = 2 the prompt
// stores 1 and gets the failing script, the first fix finds 1, lowers it to 0 and fails again, and
// the second fix finds 0, ends the series and gets the good script. A further fix gets the generic
// "-- fixed: " text.
QString WrenloService::NextScript(ServiceContext& context, const QString& msg, bool isError)
{
    if (isError)
    {
        // A fix request continues the scripted answer of the context's last prompt, if it has one.
        const auto pending = failuresLeft_.find(context.key);
        if (pending == failuresLeft_.end())
            return QStringLiteral("-- fixed: ") + msg.left(40);
        const Answer& answer = answers_[fixScript_.value(context.key)];
        if (pending.value() > 0)
        {
            --pending.value();
            return answer.failingScript;
        }
        // Ends the series. The answer lives in another map, so the reference to it stays valid.
        failuresLeft_.erase(pending);
        return answer.script;
    }

    // A new prompt abandons any unfinished series of fixes in this context.
    failuresLeft_.remove(context.key);
    const auto answer = answers_.find(msg);
    if (answer == answers_.end())
        return QStringLiteral("-- script for: ") + msg;
    if (answer->second.failures <= 0)
        return answer->second.script;
    // One less than asked for, because the answer returned here is already the first failure.
    failuresLeft_.insert(context.key, answer->second.failures - 1);
    fixScript_.insert(context.key, msg);
    return answer->second.failingScript;
}

// Checks the user, then the context, then the credit, and changes nothing until all three pass.
// These refusals come with HTTP status 200, so a client has to look at "result".
WrenloService::Reply WrenloService::Run(const RecordedRequest& request)
{
    const QJsonObject json = request.Json();
    const QString userKey = json.value("user_key").toString();
    if (!balances_.contains(userKey))
        return Reply{200, QJsonObject{{"result", "ERR_USER_NOT_FOUND"}}, {}};

    ServiceContext* context = nullptr;
    if (json.contains("context_key"))
    {
        context = FindOwnContext(userKey, json.value("context_key").toString());
        if (!context)
            return Reply{200, QJsonObject{{"result", "ERR_USER_NOT_FOUND"}}, {}};
    }
    // The user is known to exist here, so the look-up adds no entry. A balance equal to the cost
    // is still enough for the run.
    double& balance = balances_[userKey];
    if (balance < costPerRun_)
        return Reply{200, QJsonObject{{"result", "ERR_NO_CREDIT"}, {"balance", Money(balance)}}, {}};

    const QString msg = json.value("msg").toString();
    const bool isError = json.value("is_error").toBool();
    if (!context)
    {
        const QString features =
            json.value("features").isObject()
                ? QString::fromUtf8(QJsonDocument(json.value("features").toObject()).toJson(QJsonDocument::Compact))
                : QString();
        const QString key = AddContext(userKey, msg.left(40), {}, features);
        // AddContext returns only the key, so the stored element is looked up; the list does not
        // change again in this method, which keeps the pointer valid.
        context = FindOwnContext(userKey, key);
    }

    // Branching keeps the history up to and including the target: with ids 100 to 103 and target
    // 101, messages 102 and 103 go. An unknown id leaves the history whole, and a fix request
    // ignores the target.
    const int target = json.value("target_prev_message_id").toInt(-1);
    if (target >= 0 && !isError)
    {
        auto& messages = context->messages;
        const auto kept = std::find_if(messages.begin(), messages.end(), [&](const auto& m) { return m.id == target; });
        if (kept != messages.end())
            messages.erase(kept + 1, messages.end());
    }

    // Taken before the script's id so that ids rise in the order of the conversation.
    const int userMessageId = nextMessageId_++;
    context->messages.push_back(ServiceMessage{isError ? 2 : 0, msg, userMessageId});
    const QString script = NextScript(*context, msg, isError);
    const int codeMessageId = nextMessageId_++;
    context->messages.push_back(ServiceMessage{1, script, codeMessageId});
    // Charged once the answer exists, so the balance in the reply is the one after this run: 1.00
    // becomes "0.75" at a cost of 0.25.
    balance -= costPerRun_;

    return Reply{200,
                 QJsonObject{{"result", script},
                             {"context_key", context->key},
                             {"context_label", context->label},
                             {"user_message_id", userMessageId},
                             {"code_message_id", codeMessageId},
                             {"context_size", static_cast<int>(context->messages.size())},
                             {"cost", Money(costPerRun_)},
                             {"balance", Money(balance)}},
                 {}};
}

// An unknown user is reported in "balance" with status 200, an unknown context with 404. The
// context is optional, but a key that is present must match one of the user's own.
WrenloService::Reply WrenloService::ValidateKeys(const RecordedRequest& request)
{
    const QString userKey = request.QueryValue("user_key");
    if (!balances_.contains(userKey))
        return Reply{200, QJsonObject{{"balance", "ERR_USER_NOT_FOUND"}}, {}};
    const ServiceContext* context = nullptr;
    if (request.query.hasQueryItem("context_key"))
    {
        context = FindOwnContext(userKey, request.QueryValue("context_key"));
        if (!context)
            return Reply{404, Message("Context not found"), {}};
    }
    // Only the last message counts, so a new prompt after a verified script turns the flag off
    // again.
    const bool verified = context && !context->messages.empty() && context->messages.back().type == 3;
    return Reply{200,
                 QJsonObject{{"balance", Money(balances_.value(userKey))},
                             {"context_size", context ? static_cast<int>(context->messages.size()) : 0},
                             {"lcmv", verified},
                             {"clnt_ver", clientVersion_}},
                 {}};
}

// Failures are told by a non-empty "error_string" under status 200; an empty one means the mark
// was set.
WrenloService::Reply WrenloService::MarkCorrect(const RecordedRequest& request)
{
    const QString userKey = request.QueryValue("user_key");
    if (!balances_.contains(userKey))
        return Reply{200, QJsonObject{{"error_string", "User not found"}}, {}};
    ServiceContext* context = FindOwnContext(userKey, request.QueryValue("context_key"));
    if (!context)
        return Reply{200, QJsonObject{{"error_string", "Context not found"}}, {}};
    // A failed conversion yields 0, and without this flag such input could match a message whose
    // id is 0.
    bool isNumber = false;
    const int id = request.QueryValue("message_id").toInt(&isNumber);
    const auto message = std::find_if(context->messages.begin(), context->messages.end(),
                                      [&](const auto& m) { return isNumber && m.id == id; });
    if (message == context->messages.end())
        return Reply{200, QJsonObject{{"error_string", "Message not found"}}, {}};
    // Anything but the exact text "true", a missing item included, sets the type back to a plain
    // script.
    message->type = request.QueryValue("verify") == QLatin1String("true") ? 3 : 1;
    return Reply{200, QJsonObject{{"error_string", ""}}, {}};
}

// An unknown user and a context of someone else give the same 404, since there is a single look-up
// for both.
WrenloService::Reply WrenloService::GetContext(const RecordedRequest& request)
{
    const ServiceContext* context = FindOwnContext(request.QueryValue("user_key"), request.QueryValue("context_key"));
    if (!context)
        return Reply{404, Message("User or context not found"), {}};
    QJsonArray messages;
    for (const auto& message : context->messages)
        messages.append(QJsonObject{{"message_type", message.type}, {"body", message.body}, {"id", message.id}});
    return Reply{200, QJsonObject{{"messages", messages}}, {}};
}

// A known user without contexts gets an empty array, not an error.
WrenloService::Reply WrenloService::GetContexts(const RecordedRequest& request)
{
    const QString userKey = request.QueryValue("user_key");
    if (!balances_.contains(userKey))
        return Reply{404, Message("User not found"), {}};
    QJsonArray contexts;
    for (const auto& key : ContextKeys(userKey))
    {
        // Cannot be null: the key was just read from the same list and nothing is removed in
        // between.
        const ServiceContext* context = FindContext(key);
        contexts.append(QJsonObject{
            {"key", context->key}, {"id", context->id}, {"label", context->label}, {"features", context->features}});
    }
    return Reply{200, QJsonObject{{"contexts", contexts}}, {}};
}

WrenloService::Reply WrenloService::DeleteContexts(const RecordedRequest& request)
{
    const QString userKey = request.QueryValue("user_key");
    if (!balances_.contains(userKey))
        return Reply{404, Message("User not found"), {}};
    // Takes a comma-separated list in which spaces around a key are allowed: "ctx-1, ctx-2" names
    // two contexts.
    const QStringList keys = request.QueryValue("context_keys").split(',');
    for (const auto& key : keys)
    {
        const QString trimmed = key.trimmed();
        // Matching the owner as well leaves other users' contexts alone. Keys that match nothing
        // are passed over, and the reply is still 200.
        std::erase_if(contexts_, [&](const auto& c) { return c.key == trimmed && c.userKey == userKey; });
        failuresLeft_.remove(trimmed);
    }
    return Reply{200, QJsonObject{}, {}};
}

} // namespace Talvor
