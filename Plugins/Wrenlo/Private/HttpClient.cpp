#include "Plugins/Wrenlo/Private/HttpClient.h"

#include "NativeTools/Log/LogMacros.h"

#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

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

} // namespace

HttpClient::HttpClient(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient()
{
    // Replies still under way are dropped with the client; none of their callbacks may run now.
    for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>())
        reply->disconnect();
}

void HttpClient::Get(const QString& url, Callback callback)
{
    Track(manager_->get(MakeRequest(url, getTimeout_)), std::move(callback));
}

void HttpClient::Post(const QString& url, const QJsonObject& body, Callback callback)
{
    QNetworkRequest request = MakeRequest(url, postTimeout_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Indented);
    Track(manager_->post(request, bytes), std::move(callback));
}

void HttpClient::SetTransferTimeouts(std::chrono::milliseconds get, std::chrono::milliseconds post)
{
    getTimeout_ = get;
    postTimeout_ = post;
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
