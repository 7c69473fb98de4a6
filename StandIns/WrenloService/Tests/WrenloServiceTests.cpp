/*
 * Checks the loopback service over real HTTP: the tests set up users, answers, faults and contexts
 * directly on the service object, send requests through a network manager, then compare the JSON
 * replies with the service's own state. Send performs one blocking exchange and flattens it into
 * an Answer, and Run builds the prompt body on top of it. The cases build on their own earlier
 * requests, so the order of calls within a test matters: ids rise, balance is spent and faults are
 * used up as they go.
 */
#include "StandIns/WrenloService/WrenloService.h"
#include "Testing/Wrenlo/WrenloServiceFixture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <gtest/gtest.h>

#include <memory>

namespace Talvor
{
namespace
{

struct Answer
{
    // Holds a QNetworkReply::NetworkError as a number, where 0 means no error. An HTTP status such
    // as 404 also makes it non-zero, so tests of HTTP failures look at status instead.
    int error = -1;
    int status = 0;
    QByteArray body;
    // A body that is not a JSON object gives an empty object, so a look-up in it yields an
    // undefined value rather than a crash.
    QJsonObject Json() const { return QJsonDocument::fromJson(body).object(); }
};

class WrenloServiceTest : public Testing::WrenloServiceFixture
{
protected:
    // The balance pays for exactly four runs: 1.00 / 0.25 = 4. Both numbers are exact in binary,
    // so repeated subtraction reaches 0 without a rounding remainder.
    void SetUp() override
    {
        WrenloServiceFixture::SetUp();
        Service().AddUser("u1", 1.0);
        Service().SetCostPerRun(0.25);
    }

    Answer Send(const QByteArray& method, const QString& target, const QJsonObject& body = {})
    {
        QNetworkRequest request(QUrl(Service().BaseUrl() + target, QUrl::TolerantMode));
        // Bounds the wait below: a reply that stalls for three seconds is aborted, which also
        // finishes it, with an error.
        request.setTransferTimeout(3000);
        QNetworkReply* reply = nullptr;
        if (method == "POST")
        {
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            reply = manager_.post(request, QJsonDocument(body).toJson());
        }
        else
            reply = manager_.get(request);
        Testing::WaitUntil([&] { return reply->isFinished(); });
        Answer answer{static_cast<int>(reply->error()),
                      reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
        // The reply belongs to the manager and would otherwise live as long as the test; its
        // results were copied into the answer first.
        reply->deleteLater();
        return answer;
    }

    // Sends a prompt, or a fix request when isError is set, for user u1. A target of -1 means no
    // branching.
    Answer Run(const QString& msg, const QString& contextKey = {}, bool isError = false, int target = -1)
    {
        QJsonObject body{
            {"msg", msg}, {"model", 2}, {"user_key", "u1"}, {"is_error", isError}, {"target_prev_message_id", target}};
        // The member is left out for a new context because the service looks up any key that is
        // present, and an empty one would end in ERR_USER_NOT_FOUND.
        if (!contextKey.isEmpty())
            body.insert("context_key", contextKey);
        return Send("POST", "/run", body);
    }

    QNetworkAccessManager manager_;
};

TEST_F(WrenloServiceTest, RecordsRequestsAsSentWithTheirEncoding)
{
    // The escapes stand for "&", a space and "+". The raw target must keep them, while the query
    // look-up must give "a&b c+" without splitting at the "&".
    Send("GET", "/validate_keys?user_key=a%26b%20c%2B");
    Run("hello");
    ASSERT_EQ(Service().Requests().size(), 2u);
    const RecordedRequest& get = Service().Requests()[0];
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.path, "/validate_keys");
    EXPECT_EQ(get.target, "/validate_keys?user_key=a%26b%20c%2B");
    EXPECT_EQ(get.QueryValue("user_key"), "a&b c+");
    EXPECT_FALSE(get.HasHeader("Content-Type"));
    const RecordedRequest& post = Service().Requests()[1];
    EXPECT_EQ(post.Header("content-type"), "application/json");
    EXPECT_EQ(post.Json().value("msg").toString(), "hello");
}

TEST_F(WrenloServiceTest, RunKeepsStateWithRisingIdsAndBalance)
{
    const Answer first = Run("make box");
    ASSERT_EQ(first.error, 0);
    const QJsonObject reply = first.Json();
    const QString key = reply.value("context_key").toString();
    EXPECT_EQ(reply.value("result").toString(), "-- script for: make box");
    EXPECT_EQ(reply.value("context_label").toString(), "make box");
    // Prompt and script take consecutive ids from one counter, so the prompt's id is the lower
    // one.
    EXPECT_LT(reply.value("user_message_id").toInt(), reply.value("code_message_id").toInt());
    EXPECT_EQ(reply.value("context_size").toInt(), 2);
    EXPECT_EQ(reply.value("cost").toString(), "0.25");
    EXPECT_EQ(reply.value("balance").toString(), "0.75");

    const QJsonObject second = Run("more", key).Json();
    EXPECT_GT(second.value("user_message_id").toInt(), reply.value("code_message_id").toInt());
    ASSERT_NE(Service().FindContext(key), nullptr);
    EXPECT_EQ(Service().FindContext(key)->messages.size(), 4u);

    // Branching back to the first answer drops the later messages.
    Run("other", key, false, reply.value("code_message_id").toInt());
    EXPECT_EQ(Service().FindContext(key)->messages.size(), 4u);
    EXPECT_EQ(Service().FindContext(key)->messages[2].body, "other");

    // This fourth run uses the last 0.25, so the next one is refused for lack of credit. The
    // unknown context after it is still reported as such, because the service checks the context
    // before the balance.
    Run("x", key);
    EXPECT_EQ(Run("y", key).Json().value("result").toString(), "ERR_NO_CREDIT");
    EXPECT_EQ(Run("z", "no-such-context").Json().value("result").toString(), "ERR_USER_NOT_FOUND");
}

TEST_F(WrenloServiceTest, ScriptedAnswerFailsTheGivenNumberOfTimes)
{
    Service().AddUser("u1", 10.0);
    // Two failures cover the first answer and the first fix; the second fix gets "box()".
    Service().SetAnswer("make box", "box()", 2, "bad()");
    const QString key = Run("make box").Json().value("context_key").toString();
    EXPECT_EQ(Service().FindContext(key)->messages.back().body, "bad()");
    EXPECT_EQ(Run("error 1", key, true).Json().value("result").toString(), "bad()");
    EXPECT_EQ(Run("error 2", key, true).Json().value("result").toString(), "box()");
    EXPECT_EQ(Service().FindContext(key)->messages[2].type, 2);
}

TEST_F(WrenloServiceTest, FaultsApplyToTheNextRequestsOfTheirPath)
{
    Service().InjectFault("/health", ServiceFault::Status(404, QByteArray()));
    ServiceFault wrongType;
    wrongType.overrides = QJsonObject{{"status", 5}};
    // The normal answer has no such member, so removing it must do no harm.
    wrongType.removed = QStringList{"missing"};
    Service().InjectFault("/health", wrongType);
    ServiceFault dropped;
    dropped.drop = true;
    dropped.times = 3; // the client may retry a request whose connection was closed
    Service().InjectFault("/health", dropped);

    const Answer first = Send("GET", "/health");
    EXPECT_EQ(first.status, 404);
    EXPECT_TRUE(first.body.isEmpty());
    EXPECT_EQ(Send("GET", "/health").Json().value("status").toInt(), 5);
    EXPECT_NE(Send("GET", "/health").error, 0);
    // Drops what is left of the three-fold fault, however many requests the client used up on it,
    // so that the next answer is normal.
    Service().ClearFaults();
    EXPECT_EQ(Send("GET", "/health").Json().value("status").toString(), "ok");
}

TEST_F(WrenloServiceTest, ContextsAreListedNewestFirstMarkedAndDeleted)
{
    const QString a = Service().AddContext("u1", "A", {{0, "p", -1}, {1, "s", -1}});
    const QString b = Service().AddContext("u1", "B");
    Service().AddContext("someone else", "C");

    const QJsonArray contexts = Send("GET", "/get_contexts?user_key=u1").Json().value("contexts").toArray();
    ASSERT_EQ(contexts.size(), 2);
    EXPECT_EQ(contexts[0].toObject().value("key").toString(), b);
    EXPECT_EQ(contexts[1].toObject().value("label").toString(), "A");

    const int scriptId = Service().FindContext(a)->messages[1].id;
    // Ends in an open "verify=" so that the same target serves for marking and unmarking.
    const QString mark = QString("/mark_correct?user_key=u1&context_key=%1&message_id=%2&verify=").arg(a).arg(scriptId);
    EXPECT_EQ(Send("GET", mark + "true").Json().value("error_string").toString(), "");
    EXPECT_EQ(Service().FindContext(a)->messages[1].type, 3);
    // The flag looks at the last message only, and the marked script is the last of the two.
    EXPECT_TRUE(Send("GET", "/validate_keys?user_key=u1&context_key=" + a).Json().value("lcmv").toBool());
    EXPECT_EQ(Send("GET", mark + "false").Json().value("error_string").toString(), "");
    EXPECT_EQ(Service().FindContext(a)->messages[1].type, 1);

    const QJsonArray messages =
        Send("GET", "/get_context?user_key=u1&context_key=" + a).Json().value("messages").toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1].toObject().value("body").toString(), "s");

    // The decoded list is "ctx-N, ctx-M" with a space after the comma, so this also covers the
    // trimming of keys.
    EXPECT_EQ(Send("GET", "/delete_contexts?user_key=u1&context_keys=" + a + "%2C%20" + b).error, 0);
    EXPECT_TRUE(Service().ContextKeys("u1").isEmpty());
    EXPECT_EQ(Send("GET", "/validate_keys?user_key=u1&context_key=" + a).status, 404);
    EXPECT_EQ(Send("GET", "/validate_keys?user_key=nobody").Json().value("balance").toString(), "ERR_USER_NOT_FOUND");
}

} // namespace
} // namespace Talvor
