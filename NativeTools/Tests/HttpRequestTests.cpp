#include "LoopbackHttpServer.h"

#include "NativeTools/HttpRequest.h"
#include "NativeTools/Platform/WebRequest.h"
#include "Testing/NativeTools/PlatformOnly.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

namespace Talvor
{
namespace
{

using Testing::CannedResponse;
using Testing::LoopbackHttpServer;
using Testing::RecordedRequest;

CannedResponse AnswerByPath(const RecordedRequest& request)
{
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (path == "/ok" || path == "/a/b")
        return {200, "hello"};
    if (path == "/empty")
        return {204, ""};
    if (path == "/moved")
        return {302, "moved"};
    if (path == "/choices")
        return {300, "choices"};
    if (path == "/secret")
        return {401, "who are you"};
    if (path == "/error")
        return {500, "broken"};
    if (path == "/echo")
        return {200, request.method + ":" + request.body};
    return {404, "nothing here"};
}

class HttpRequestTest : public ::testing::Test
{
protected:
    LoopbackHttpServer server_{&AnswerByPath};
};

TEST_F(HttpRequestTest, StatusesMapToResults)
{
    struct Case
    {
        const wchar_t* path;
        bool wantBody;
        HttpResult expected;
        std::string body; // what the response string holds afterwards
    };
    const Case cases[] = {
        {L"/ok", true, HttpResult::Ok, "hello"},
        {L"/ok", false, HttpResult::Ok, "untouched"},
        {L"/empty", true, HttpResult::Failed, "untouched"}, // an empty body when one was wanted
        {L"/empty", false, HttpResult::Ok, "untouched"},
#if !defined(_WIN32)
        // WinHTTP under Wine fails a 302 answer without a Location header instead of giving its status.
        {L"/moved", true, HttpResult::Redirect, "moved"},
#endif
        {L"/choices", true, HttpResult::Redirect, "choices"},
        {L"/choices", false, HttpResult::Redirect, "untouched"},
        {L"/missing", true, HttpResult::NotFound, "untouched"},
        {L"/secret", false, HttpResult::Unauthorized, "untouched"},
        {L"/error", true, HttpResult::Failed, "untouched"},
    };
    for (const Case& c : cases)
    {
        std::string response = "untouched";
        EXPECT_EQ(SendHttpRequest(server_.Url(c.path), c.wantBody ? &response : nullptr, nullptr, L"", L""), c.expected)
            << c.path;
        EXPECT_EQ(response, c.body);
    }
}

TEST_F(HttpRequestTest, CheckUrlAcceptsOnlySuccess)
{
    EXPECT_TRUE(CheckUrl(server_.Url(L"/ok"), L"", L""));
    EXPECT_TRUE(CheckUrl(server_.Url(L"/empty"), L"", L""));
    EXPECT_FALSE(CheckUrl(server_.Url(L"/moved"), L"", L""));
    EXPECT_FALSE(CheckUrl(server_.Url(L"/missing"), L"", L""));
}

TEST_F(HttpRequestTest, PostsANonEmptyBodyAndGetsOtherwise)
{
    std::string response;
    const std::string body = "{\"prompt\":\"make a box\"}";
    EXPECT_EQ(SendHttpRequest(server_.Url(L"/echo"), &response, &body, L"", L""), HttpResult::Ok);
    EXPECT_EQ(response, "POST:" + body);
    const std::string empty;
    EXPECT_EQ(SendHttpRequest(server_.Url(L"/echo"), &response, &empty, L"", L""), HttpResult::Ok);
    EXPECT_EQ(response, "GET:");
    const auto requests = server_.GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].headers.count("content-type"), 0u); // no headers beyond the protocol's own
}

TEST_F(HttpRequestTest, CredentialsComeFromTheAddressOrTheArguments)
{
    const std::wstring port = std::to_wstring(server_.GetPort());
    EXPECT_EQ(SendHttpRequest(L"http://user:pass@127.0.0.1:" + port + L"/a/b", nullptr, nullptr, L"x", L"y"),
              HttpResult::Ok);
    EXPECT_EQ(SendHttpRequest(server_.Url(L"/ok"), nullptr, nullptr, L"alice", L"pw"), HttpResult::Ok);
    EXPECT_EQ(SendHttpRequest(server_.Url(L"/ok"), nullptr, nullptr, L"", L"ignored"), HttpResult::Ok);
    // An '@' after the authority is part of the path, not user information.
    EXPECT_EQ(SendHttpRequest(server_.Url(L"/missing@elsewhere:1/x"), nullptr, nullptr, L"", L""),
              HttpResult::NotFound);

    const auto requests = server_.GetRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].target, "/a/b");
    EXPECT_EQ(requests[0].headers.at("authorization"), "Basic dXNlcjpwYXNz");
    EXPECT_EQ(requests[1].headers.at("authorization"), "Basic YWxpY2U6cHc=");
    EXPECT_EQ(requests[2].headers.count("authorization"), 0u);
    EXPECT_EQ(requests[3].target, "/missing@elsewhere:1/x");
    EXPECT_EQ(requests[3].headers.count("authorization"), 0u);
}

TEST_F(HttpRequestTest, AQueryOrFragmentEndsTheAuthority)
{
    // Read as user information, the text before the '@' would send the request to 127.0.0.2.
    const std::wstring port = std::to_wstring(server_.GetPort());
    const std::wstring decoy = L"x:y@127.0.0.2:" + port + L"/";
    EXPECT_EQ(SendHttpRequest(L"http://127.0.0.1:" + port + L"?" + decoy, nullptr, nullptr, L"", L""),
              HttpResult::NotFound);
    EXPECT_EQ(SendHttpRequest(L"http://127.0.0.1:" + port + L"#" + decoy, nullptr, nullptr, L"", L""),
              HttpResult::NotFound);

    const auto requests = server_.GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/?x:y@127.0.0.2:" + std::to_string(server_.GetPort()) + "/");
    EXPECT_EQ(requests[1].target, "/"); // a fragment is never sent
    for (const RecordedRequest& request : requests)
        EXPECT_EQ(request.headers.count("authorization"), 0u);
}

TEST_F(HttpRequestTest, CredentialsBeyondTheBasicPlaneTravelAsUtf8)
{
    // U+1F600 as its surrogate pair; the server must see its four-byte UTF-8 form, not two encoded halves.
    const std::wstring user = {wchar_t(0xD83D), wchar_t(0xDE00)};
    EXPECT_EQ(SendHttpRequest(server_.Url(L"/ok"), nullptr, nullptr, user, L"pw"), HttpResult::Ok);
    const auto requests = server_.GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headers.at("authorization"), "Basic 8J+YgDpwdw==");
}

TEST_F(HttpRequestTest, AHostThatIsNoHostNameReachesNoServer)
{
    // Put back together into one address, each of these would lead to the loopback server, and the
    // credentials with it, although the host it names is another.
    const std::wstring port = std::to_wstring(server_.GetPort());
    EXPECT_EQ(SendHttpRequest(L"http://u:p@decoy@127.0.0.1:" + port + L"/ok", nullptr, nullptr, L"", L""),
              HttpResult::InvalidUrl);

    Platform::WebRequest request;
    request.host = "decoy";
    request.path = "@127.0.0.1:" + std::to_string(server_.GetPort()) + "/ok";
    request.user = "u";
    request.password = "p";
    int status = 0;
    std::string body;
    EXPECT_EQ(Platform::SendWebRequest(request, status, body), Platform::WebOutcome::Failed);
    // Whoever builds the request, a host holding an '@' would make what stands before it user information.
    request.host = "decoy@127.0.0.1";
    request.port = server_.GetPort();
    request.path = "/ok";
    EXPECT_EQ(Platform::SendWebRequest(request, status, body), Platform::WebOutcome::Failed);
    request.port = 0;
    for (const char* host : {"", "a b", "a/b", "a?b", "a#b", "a\\b"})
    {
        request.host = host;
        request.path = "/ok";
        EXPECT_EQ(Platform::SendWebRequest(request, status, body), Platform::WebOutcome::Failed) << host;
    }
    EXPECT_TRUE(server_.GetRequests().empty());
}

TEST_F(HttpRequestTest, RefusesAddressesItCannotSplit)
{
    const std::wstring port = std::to_wstring(server_.GetPort());
    const std::wstring urls[] = {L"ftp://127.0.0.1:" + port + L"/ok", L"HTTP://127.0.0.1:" + port + L"/ok",
                                 L"http://user@127.0.0.1:" + port + L"/ok", L"http://127.0.0.1:65616/ok", L""};
    for (const std::wstring& url : urls)
        EXPECT_EQ(SendHttpRequest(url, nullptr, nullptr, L"", L""), HttpResult::InvalidUrl) << url;
    EXPECT_TRUE(server_.GetRequests().empty());
}

TEST(HttpUrlTest, SplitsTheAuthority)
{
    struct Case
    {
        const wchar_t* url;
        bool secure;
        const wchar_t* host;
        std::uint16_t port;
        const wchar_t* path;
        const wchar_t* user;
        const wchar_t* password;
    };
    const Case cases[] = {
        {L"http://u:p@example.org:8080/a/b", false, L"example.org", 8080, L"/a/b", L"u", L"p"},
        {L"https://example.org/", true, L"example.org", 0, L"/", L"", L""},
        {L"http://example.org", false, L"example.org", 0, L"", L"", L""},
        {L"http://example.org:65535", false, L"example.org", 65535, L"", L"", L""},
        {L"http://example.org:12ab/x", false, L"example.org", 12, L"/x", L"", L""},
        {L"http://u:p:q@h:1/x@y:2", false, L"h", 1, L"/x@y:2", L"u", L"p:q"},
        {L"http://:@h/", false, L"h", 0, L"/", L"", L""},
        {L"http://good.example?x:y@evil.example/", false, L"good.example", 0, L"/?x:y@evil.example/", L"", L""},
        {L"http://good.example#x:y@evil.example/", false, L"good.example", 0, L"/#x:y@evil.example/", L"", L""},
        {L"https://u:p@h:8?q", true, L"h", 8, L"/?q", L"u", L"p"},
    };
    for (const Case& c : cases)
    {
        HttpUrlParts parts;
        ASSERT_EQ(ParseHttpUrl(c.url, parts), HttpResult::Ok) << c.url;
        EXPECT_EQ(parts.secure, c.secure) << c.url;
        EXPECT_EQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
        EXPECT_EQ(parts.path, c.path) << c.url;
        EXPECT_EQ(parts.user, c.user) << c.url;
        EXPECT_EQ(parts.password, c.password) << c.url;
    }
    HttpUrlParts parts;
    for (const wchar_t* url : {L"http://h:65536/", L"http://h:-1/", L"http://u@h/", L"Https://h/", L"http:/h"})
        EXPECT_EQ(ParseHttpUrl(url, parts), HttpResult::InvalidUrl) << url;
    // A second '@' in the authority leaves open which host is meant; after it, in the path, it is text.
    for (const wchar_t* url : {L"http://u:p@a@b/", L"http://u:p@@h/", L"https://u:p@h@:1", L"http://u:p@a@b?q"})
        EXPECT_EQ(ParseHttpUrl(url, parts), HttpResult::InvalidUrl) << url;
    // A NUL would end the address early for a reader of terminated text, before or after the host.
    using namespace std::string_view_literals;
    for (const std::wstring_view url : {L"http://h/a\0b"sv, L"http://good\0@evil/"sv, L"http://\0"sv})
        EXPECT_EQ(ParseHttpUrl(url, parts), HttpResult::InvalidUrl) << url.size();
}

TEST(WebRequestTest, ASilentServerTimesOut)
{
    TALVOR_SKIP_ON_WINDOWS("WinHTTP under Wine does not apply the receive time-out to a silent loopback server");
    LoopbackHttpServer silent([](const RecordedRequest&) { return CannedResponse{200, "", true}; });
    Platform::WebRequest request;
    request.host = "127.0.0.1";
    request.port = silent.GetPort();
    request.path = "/slow";
    request.idleTimeoutMs = 1000;
    int status = 0;
    std::string body;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Platform::SendWebRequest(request, status, body), Platform::WebOutcome::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST(WebRequestTest, AClosedPortFails)
{
    std::uint16_t closedPort = 0;
    Platform::CloseSocket(Platform::ListenOnLoopback(closedPort));
    EXPECT_EQ(SendHttpRequest(L"http://127.0.0.1:" + std::to_wstring(closedPort) + L"/", nullptr, nullptr, L"", L""),
              HttpResult::Failed);
}

} // namespace
} // namespace Talvor
