#include "Plugins/Wrenlo/Private/HttpClient.h"

#include "NativeTools/Log/LogMacros.h"

#include <QtCore/QIODevice>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

namespace Talvor::Plugins::Wrenlo
{

namespace
{

QNetworkRequest MakeRequest(const QString& url, std::chrono::milliseconds timeout)
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    return request;
}

// A request body that can be read once and never rewound. The network layer sends a request again by
// itself when the connection drops before the reply; with this body it cannot, and the reply fails
// instead, so a request that the service may have taken already is never taken twice.
class OneShotBody final : public QIODevice
{
public:
    explicit OneShotBody(QByteArray bytes) : bytes_(std::move(bytes)) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return bytes_.size() - position_ + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return position_ == bytes_.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (position_ == bytes_.size())
            return -1;
        const qint64 count = std::min(maxSize, bytes_.size() - position_);
        std::memcpy(data, bytes_.constData() + position_, static_cast<std::size_t>(count));
        position_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 position_ = 0;
};

} // namespace

HttpClient::HttpClient(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this))
{
    // A redirect may lead elsewhere on the service, never to another origin (scheme, host and port):
    // the requests carry the user key.
    manager_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HttpClient::~HttpClient()
{
    // Replies still under way are dropped with the client; none of their callbacks may run now.
    for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>())
        reply->disconnect();
}

void HttpClient::Get(const QString& url, Callback callback)
{
    if (transport_)
        return transport_(url, nullptr, std::move(callback));
    Track(manager_->get(MakeRequest(url, getTimeout_)), std::move(callback));
}

void HttpClient::Post(const QString& url, const QJsonObject& body, Callback callback)
{
    if (transport_)
        return transport_(url, &body, std::move(callback));
    QNetworkRequest request = MakeRequest(url, postTimeout_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Indented);
    // Sent exactly once: a run that the service took before the connection dropped is charged already.
    request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* device = new OneShotBody(std::move(bytes));
    QNetworkReply* reply = manager_->post(request, device);
    device->setParent(reply);
    Track(reply, std::move(callback));
}

void HttpClient::SetTransferTimeouts(std::chrono::milliseconds get, std::chrono::milliseconds post)
{
    getTimeout_ = get;
    postTimeout_ = post;
}

void HttpClient::SetTransportForTesting(Transport transport)
{
    transport_ = std::move(transport);
}

void HttpClient::Track(QNetworkReply* reply, Callback callback)
{
    if (!callback)
    {
        // Nobody reads the answer; it is released as soon as it has arrived.
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        return;
    }
    auto finishedHandler = [reply, callback]
    {
        QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
        const int error = static_cast<int>(reply->error());
        try
        {
            callback(error, document);
        }
        catch (const std::exception& exception)
        {
            // Nothing may cross the event loop; the callbacks of the core report their own failures.
            TALVOR_LOG_ERROR("Reply handler failed: {}", exception.what());
        }
        catch (...)
        {
            TALVOR_LOG_ERROR("Reply handler failed");
        }
        reply->deleteLater();
    };
    if (!QObject::connect(reply, &QNetworkReply::finished, reply, std::move(finishedHandler)))
    {
        TALVOR_LOG_ERROR("Cannot follow a network reply");
        reply->abort();
        reply->deleteLater();
        QJsonDocument none;
        callback(static_cast<int>(QNetworkReply::OperationCanceledError), none);
    }
}

} // namespace Talvor::Plugins::Wrenlo
