#pragma once
// The assistant's only way to the web service: GET requests, and POST requests with a JSON body,
// through Qt's network access manager. Each finished reply reaches its callback once, on the thread
// that owns the client, as the network error code (0 for none) and the body parsed as JSON (a null
// document when it is empty or not JSON). Every request has a transfer time-out, so every request
// with a callback calls back. Replies are released after their callback has returned. Redirects are
// followed only within the origin of the request. A POST request is sent once: when its connection
// drops it fails rather than being sent again (a GET may be sent again by the network layer).

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace Talvor::Plugins::Wrenlo
{

class HttpClient : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(int, QJsonDocument&)>;

    static constexpr std::chrono::milliseconds DefaultGetTimeout{30'000};
    static constexpr std::chrono::milliseconds DefaultPostTimeout{120'000};

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // Sends a GET request and returns at once; an empty callback is never called.
    void Get(const QString& url, Callback callback);
    // Sends the body as indented JSON with the content type "application/json" and returns at once.
    void Post(const QString& url, const QJsonObject& body, Callback callback);

    // Transfer time-outs of later requests; a request that takes longer fails with a non-zero code.
    void SetTransferTimeouts(std::chrono::milliseconds get, std::chrono::milliseconds post);

    // Test seam: while set, every later request goes to the transport instead of the network, with the
    // callback as given (body null for a GET). The transport calls it back later, never from inside Get
    // or Post. An empty transport sends over the network again.
    using Transport = std::function<void(const QString& url, const QJsonObject* body, Callback callback)>;
    void SetTransportForTesting(Transport transport);

private:
    void Track(QNetworkReply* reply, Callback callback);

    QNetworkAccessManager* manager_;
    std::chrono::milliseconds getTimeout_ = DefaultGetTimeout;
    std::chrono::milliseconds postTimeout_ = DefaultPostTimeout;
    Transport transport_;
};

} // namespace Talvor::Plugins::Wrenlo
