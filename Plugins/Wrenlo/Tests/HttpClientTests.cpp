/*
 * Runs an HttpClient against the fixture's local service and checks what its callbacks receive: an
 * error code, the parsed JSON document, and how often and in what order they are called. Requests
 * are asynchronous, so a test starts one, keeps a shared Outcome and waits with WaitUntil before
 * it reads the result. Faults are injected before the request they are meant to change, and the
 * service's list of received requests shows what was really sent. Redirects, time-outs and the
 * destruction of a client with a reply pending are covered too.
 */
#include "Plugins/Wrenlo/Private/HttpClient.h"
#include "Testing/Wrenlo/WrenloServiceFixture.h"

#include <QtCore/QCoreApplication>
#include <QtNetwork/QNetworkReply>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Talvor::Plugins::Wrenlo
{
namespace
{

using Talvor::Testing::WaitUntil;

struct Outcome
{
    // A count rather than a flag, so that a second call for one request shows up.
    int calls = 0;
    // Differs from 0, the value for success, so an outcome that was never filled in cannot pass
    // for a good one.
    int error = -1;
    QJsonDocument document;
};

class HttpClientTest : public Talvor::Testing::WrenloServiceFixture
{
protected:
    // A callback that keeps what it is called with in the outcome.
    static auto Recorder(const std::shared_ptr<Outcome>& outcome)
    {
        // The shared_ptr is captured by value: a reply that arrives after a failed assertion has
        // ended the test still finds a live outcome.
        return [outcome](int error, QJsonDocument& document)
        {
            ++outcome->calls;
            outcome->error = error;
            outcome->document = document;
        };
    }
    std::shared_ptr<Outcome> Get(const QString& path)
    {
        auto outcome = std::make_shared<Outcome>();
        client_.Get(Service().BaseUrl() + path, Recorder(outcome));
        return outcome;
    }
    std::shared_ptr<Outcome> Post(const QString& path, const QJsonObject& body)
    {
        auto outcome = std::make_shared<Outcome>();
        client_.Post(Service().BaseUrl() + path, body, Recorder(outcome));
        return outcome;
    }

    HttpClient client_;
};

TEST_F(HttpClientTest, ReportsCodeAndParsedBodyForEveryKindOfReply)
{
    struct Case
    {
        const char* name;
        ServiceFault fault;
        // Tells about the HTTP exchange and not about the body: the "<html>" case has code 0 and a
        // null document, while the 404 with JSON has an error and a document.
        int error;
        bool documentIsNull;
    };
    ServiceFault dropped;
    dropped.drop = true;
    dropped.times = 2; // a closed keep-alive connection is retried once
    const std::vector<Case> cases = {
        {"object", ServiceFault{}, 0, false},
        {"404 with JSON", ServiceFault::Status(404, R"({"message":"gone"})"), QNetworkReply::ContentNotFoundError,
         false},
        {"404 without body", ServiceFault::Status(404, QByteArray()), QNetworkReply::ContentNotFoundError, true},
        {"not JSON", ServiceFault::Body("<html>"), 0, true},
        {"500", ServiceFault::Status(500), QNetworkReply::InternalServerError, false},
        {"dropped", dropped, QNetworkReply::RemoteHostClosedError, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Service().ClearFaults();
        Service().InjectFault("/health", c.fault);
        const auto outcome = Get("/health");
        ASSERT_TRUE(WaitUntil([&] { return outcome->calls > 0; }));
        EXPECT_EQ(outcome->error, c.error);
        EXPECT_EQ(outcome->document.isNull(), c.documentIsNull);
    }
    // The dropped case comes last and is set for two requests; whatever is left of it must not hit
    // this plain request.
    Service().ClearFaults();
    const auto outcome = Get("/health");
    ASSERT_TRUE(WaitUntil([&] { return outcome->calls > 0; }));
    EXPECT_EQ(outcome->document.object().value("status").toString(), "ok");
    // Leaves 50 ms for an unwanted second call to arrive before the count is checked.
    Talvor::Testing::ProcessEventsFor(50);
    EXPECT_EQ(outcome->calls, 1);
    // Every reply has been released once its callback returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // deleteLater works through DeferredDelete events, flushed above so that a reply merely
    // waiting for deletion does not count as left over. findChildren searches recursively, so
    // replies below a child object are found too.
    EXPECT_TRUE(client_.findChildren<QNetworkReply*>().isEmpty());
}

TEST_F(HttpClientTest, PostSendsIndentedJsonAndGetNoContentType)
{
    const auto outcome = Post("/run", QJsonObject{{"msg", "hi"}, {"model", 2}});
    // Waiting before the GET is sent fixes the order of the received requests, on which the
    // indices 0 and 1 rely.
    ASSERT_TRUE(WaitUntil([&] { return outcome->calls > 0; }));
    const auto get = Get("/health");
    ASSERT_TRUE(WaitUntil([&] { return get->calls > 0; }));

    const auto& requests = Service().Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body,
              QJsonDocument(QJsonObject{{"msg", "hi"}, {"model", 2}}).toJson(QJsonDocument::Indented));
    EXPECT_TRUE(requests[0].body.contains("\n    \""));
    EXPECT_FALSE(requests[1].HasHeader("Content-Type"));
}

TEST_F(HttpClientTest, FollowsARedirectWithinTheServiceOnly)
{
    Service().InjectFault("/get_contexts", ServiceFault::Redirect((Service().BaseUrl() + "/health").toUtf8()));
    const auto followed = Get("/get_contexts");
    ASSERT_TRUE(WaitUntil([&] { return followed->calls > 0; }));
    EXPECT_EQ(followed->error, 0);
    EXPECT_EQ(followed->document.object().value("status").toString(), "ok");

    // The same address by another name is another origin.
    const QString otherName = Service().BaseUrl().replace("127.0.0.1", "localhost");
    Service().InjectFault("/get_contexts", ServiceFault::Redirect((otherName + "/health").toUtf8()));
    const auto refused = Get("/get_contexts");
    ASSERT_TRUE(WaitUntil([&] { return refused->calls > 0; }));
    EXPECT_EQ(refused->error, QNetworkReply::InsecureRedirectError);
    // The one request came from the followed redirect; a second would mean that the refused target
    // was contacted anyway.
    EXPECT_EQ(Service().RequestsTo("/health").size(), 1u);
}

TEST_F(HttpClientTest, CallsBackInTheOrderRepliesFinish)
{
    // Holding the first request back for 300 ms lets the second finish first, so the expected
    // order is the reverse of the order of sending.
    Service().InjectFault("/get_contexts", ServiceFault::Delayed(300));
    std::vector<std::string> order;
    client_.Get(Service().BaseUrl() + "/get_contexts", [&](int, QJsonDocument&) { order.push_back("slow"); });
    client_.Get(Service().BaseUrl() + "/health", [&](int, QJsonDocument&) { order.push_back("fast"); });
    // A null callback has to be accepted, and its request still goes out: the final count of three
    // includes it.
    client_.Get(Service().BaseUrl() + "/get_context", nullptr);
    ASSERT_TRUE(WaitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
    ASSERT_TRUE(WaitUntil([&] { return Service().Requests().size() == 3; }));
}

TEST_F(HttpClientTest, RequestThatTakesTooLongFailsInsteadOfHanging)
{
    client_.SetTransferTimeouts(std::chrono::milliseconds(200), std::chrono::milliseconds(200));
    // 3000 ms is beyond both the 200 ms limits and the 2000 ms wait, so a callback in time can
    // only come from the time-out.
    Service().InjectFault("/health", ServiceFault::Delayed(3000));
    Service().InjectFault("/run", ServiceFault::Delayed(3000));
    const auto get = Get("/health");
    const auto post = Post("/run", QJsonObject{});
    ASSERT_TRUE(WaitUntil([&] { return get->calls > 0 && post->calls > 0; }, 2000));
    EXPECT_EQ(get->error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(post->error, QNetworkReply::OperationCanceledError);
}

// A run takes as long as the service needs to write the script: it waits for the POST time-out, while a GET
// that takes as long gives up at its own.
TEST_F(HttpClientTest, RunRequestWaitsForThePostTimeoutNotTheGetOne)
{
    client_.SetTransferTimeouts(std::chrono::milliseconds(200), std::chrono::minutes(5));
    // 1000 ms lies between the two limits: past the 200 ms of the GET, well within the five
    // minutes of the POST.
    Service().InjectFault("/health", ServiceFault::Delayed(1000));
    Service().InjectFault("/run", ServiceFault::Delayed(1000));
    const auto get = Get("/health");
    const auto post = Post("/run", QJsonObject{});
    ASSERT_TRUE(WaitUntil([&] { return get->calls > 0 && post->calls > 0; }, 120'000));
    EXPECT_EQ(get->error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(post->error, QNetworkReply::NoError);
}

TEST_F(HttpClientTest, DestroyingTheClientDropsPendingReplies)
{
    Service().InjectFault("/health", ServiceFault::Delayed(200));
    bool called = false;
    {
        HttpClient client;
        client.Get(Service().BaseUrl() + "/health", [&](int, QJsonDocument&) { called = true; });
        // Makes sure that the request has reached the service, so the client is destroyed with a
        // reply outstanding and not before anything was sent.
        WaitUntil([&] { return !Service().Requests().empty(); });
    }
    // 400 ms outlasts the delay of 200 ms, so a reply that was still delivered would set the flag.
    Talvor::Testing::ProcessEventsFor(400);
    EXPECT_FALSE(called);
}

} // namespace
} // namespace Talvor::Plugins::Wrenlo
