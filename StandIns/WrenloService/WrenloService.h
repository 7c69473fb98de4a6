#pragma once
// A stand-in of the assistant's web service on loopback, for tests and the run command. It answers
// every request of the protocol from its own state (users with balances, contexts with labels and
// features, messages with rising ids, verified marks, the client version), answers prompts from a
// table of scripts, can be told to misbehave for the next requests of a path, and records every raw
// request. It lives on the thread that created it and answers through that thread's event loop.

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrlQuery>
#include <QtHttpServer/QAbstractHttpServer>

#include <deque>
#include <map>
#include <optional>
#include <vector>

class QTcpSocket;

namespace Talvor
{

// One request as it reached the service.
struct RecordedRequest
{
    QByteArray method;                            // "GET", "POST", ...
    QString path;                                 // decoded path, e.g. "/run"
    QByteArray target;                            // path and query as sent, percent-encoding kept
    QUrlQuery query;                              // the query, for decoded look-ups
    QList<QPair<QByteArray, QByteArray>> headers; // as sent
    QByteArray body;                              // raw bytes

    // The header's value (names compare case-insensitively); empty when absent.
    QByteArray Header(const QByteArray& name) const;
    bool HasHeader(const QByteArray& name) const;
    // The fully decoded value of a query item; empty when absent.
    QString QueryValue(const QString& key) const;
    // The body parsed as a JSON object; empty when it is none.
    QJsonObject Json() const;
};

// How the service misbehaves for one request. The normal answer is computed first (state changes
// happen), then changed as described.
struct ServiceFault
{
    int status = 0;                    // HTTP status of the reply; 0 keeps the normal one
    std::optional<QByteArray> rawBody; // replaces the whole body (empty for a reply without body)
    QJsonObject overrides;             // members set in the normal JSON answer (wrong types, say)
    QStringList removed;               // members taken out of the normal JSON answer
    QByteArray location;               // a "Location" header of the reply (with a 3xx status: a redirect)
    int delayMs = 0;                   // the reply is sent this much later
    bool drop = false;                 // the connection is closed without a reply
    int times = 1;                     // the number of requests of the path it applies to

    static ServiceFault Status(int status, std::optional<QByteArray> rawBody = std::nullopt);
    static ServiceFault Body(QByteArray rawBody);
    static ServiceFault Overriding(QJsonObject overrides);
    static ServiceFault Delayed(int delayMs);
    // Status 307 to the location.
    static ServiceFault Redirect(QByteArray location);
};

struct ServiceMessage
{
    int type = 0; // 0 user prompt, 1 script, 2 script error, 3 verified script
    QString body; // "msg" exactly as it arrived, or the script sent back
    int id = -1;
};

struct ServiceContext
{
    int id = 0;
    QString key;
    QString userKey;
    QString label;
    QString features; // the "features" member of the first prompt, as compact JSON text
    std::vector<ServiceMessage> messages;
};

class WrenloService : public QAbstractHttpServer
{
    Q_OBJECT

public:
    static constexpr int ClientVersionDefault = 1;

    explicit WrenloService(QObject* parent = nullptr);
    ~WrenloService() override;

    // Listens on 127.0.0.1; port 0 takes a free one. Returns the port, 0 when it cannot listen.
    quint16 Listen(quint16 port = 0);
    // "http://127.0.0.1:<port>" once listening.
    QString BaseUrl() const;

    // Users and their balances (in dollars; each run costs CostPerRun()).
    void AddUser(const QString& userKey, double balance);
    double Balance(const QString& userKey) const;
    void SetCostPerRun(double cost);
    // The lowest client version that validate_keys announces ("clnt_ver").
    void SetClientVersion(int version);

    // Adds a context with messages (ids are given from the service's counter when -1); returns its key.
    QString AddContext(const QString& userKey, const QString& label, std::vector<ServiceMessage> messages = {},
                       const QString& features = {});
    // The context under key, or null.
    const ServiceContext* FindContext(const QString& key) const;
    // The user's context keys, newest first.
    QStringList ContextKeys(const QString& userKey) const;

    // The answer to a prompt ("msg" as it arrives). With failures > 0 the first answer and the next
    // failures - 1 fixes are failingScript; the fix after those is script.
    void SetAnswer(const QString& prompt, const QString& script, int failures = 0, const QString& failingScript = {});

    // Queues a fault for the next request to path (e.g. "/run"); faults of one path apply in order.
    void InjectFault(const QString& path, const ServiceFault& fault);
    void ClearFaults();

    // Every request so far, oldest first, and those to one path.
    const std::vector<RecordedRequest>& Requests() const;
    std::vector<RecordedRequest> RequestsTo(const QString& path) const;
    void ClearRequests();

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Reply
    {
        int status = 200;
        QJsonObject json;
        std::optional<QByteArray> rawBody;
    };
    struct Answer
    {
        QString script;
        int failures = 0;
        QString failingScript;
    };

    Reply Dispatch(const RecordedRequest& request);
    Reply Run(const RecordedRequest& request);
    Reply ValidateKeys(const RecordedRequest& request);
    Reply MarkCorrect(const RecordedRequest& request);
    Reply GetContext(const RecordedRequest& request);
    Reply GetContexts(const RecordedRequest& request);
    Reply DeleteContexts(const RecordedRequest& request);
    ServiceContext* FindOwnContext(const QString& userKey, const QString& key);
    QString NextScript(ServiceContext& context, const QString& msg, bool isError);
    void Send(QTcpSocket* socket, const Reply& reply, int delayMs, const QByteArray& location = {});

    quint16 port_ = 0;
    QHash<QString, double> balances_;
    double costPerRun_ = 0.25;
    int clientVersion_ = ClientVersionDefault;
    std::vector<ServiceContext> contexts_; // oldest first
    int nextContextId_ = 1;
    int nextMessageId_ = 100;
    std::map<QString, Answer> answers_;
    QHash<QString, int> failuresLeft_;  // per context key: failing fixes still to give
    QHash<QString, QString> fixScript_; // per context key: the prompt whose answer is being fixed
    std::map<QString, std::deque<ServiceFault>> faults_;
    std::vector<RecordedRequest> requests_;
};

} // namespace Talvor
