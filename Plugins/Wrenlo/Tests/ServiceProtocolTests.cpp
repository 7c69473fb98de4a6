/*
 * Checks how text changes form on its way from the core to the service: between wide strings, Qt
 * strings and UTF-8, into JSON escapes and into URL values. The helpers are tested alone first,
 * then through real requests that the test service records. A prompt passes through the escaping
 * helper and after that through the JSON writer, whereas keys in a URL are percent-encoded and
 * keys in a body are not.
 */
#include "Plugins/Wrenlo/Private/QtTextConversions.h"
#include "Plugins/Wrenlo/Private/ServiceProtocol.h"
#include "Plugins/Wrenlo/Tests/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Talvor::Plugins::Wrenlo
{
namespace
{

// Wide strings hold one UTF-16 unit per wchar_t, whatever the size of wchar_t. The emoji therefore
// takes two elements, 0xD83D and 0xDE00, and has to be joined again on the way to UTF-8.
TEST(QtTextConversionsTest, CarriesEveryUnitBetweenQtAndTheCoreUpToTheFirstZero)
{
    const QString emoji = QString::fromUtf8("a\xf0\x9f\x98\x80\xc3\xa9");
    const std::wstring wide = QStringToWideString(emoji);
    EXPECT_EQ(wide, (std::wstring{L'a', wchar_t(0xD83D), wchar_t(0xDE00), wchar_t(0xE9)}));
    EXPECT_EQ(WideStringToQString(wide), emoji);
    EXPECT_EQ(WideStringToUtf8(wide), "a\xf0\x9f\x98\x80\xc3\xa9");
    // The length 5 is given because the literal contains a zero; without it Qt would stop there
    // itself and the helper's own cut after "ab" would go untested.
    EXPECT_EQ(QStringToWideString(QString::fromUtf8("ab\0cd", 5)), L"ab");
}

TEST(EscapeJsonStringTest, EscapesEachSpecialByteAndKeepsTheRest)
{
    struct Case
    {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"\b", "\\b"},
        {"\t", "\\t"},
        {"\n", "\\n"},
        {"\f", "\\f"},
        {"\r", "\\r"},
        {"\"", "\\\""},
        {"/", "\\/"},
        {"\\", "\\\\"},
        {std::string(1, '\0'), "\\u0000"},
        {"\x01", "\\u0001"},
        {"\x1b", "\\u001B"},
        {"\x1f", "\\u001F"},
        {" ~\x7f", " ~\x7f"},
        {"\xc3\xa9\xff", "\xc3\xa9\xff"},
        {"a\nb", "a\\nb"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeJsonString(c.in), c.out) << "input of " << c.in.size() << " bytes";
}

// Encoding goes byte by byte over UTF-8, so one accented letter gives two groups, %C3%A9. A space
// becomes %20 and not a plus sign, and a real plus becomes %2B, so the two cannot be confused.
TEST(EncodeUrlValueTest, EncodesEverythingButUnreservedCharacters)
{
    EXPECT_EQ(EncodeUrlValue("abc-XYZ_0.9~"), "abc-XYZ_0.9~");
    EXPECT_EQ(EncodeUrlValue("a&b=c d+e#f%g/h?"), "a%26b%3Dc%20d%2Be%23f%25g%2Fh%3F");
    EXPECT_EQ(EncodeUrlValue("ctx-1, ctx-2"), "ctx-1%2C%20ctx-2");
    EXPECT_EQ(EncodeUrlValue("\xc3\xa9"), "%C3%A9");
}

using Testing::CoreTest;
using PromptOnTheWire = CoreTest;

// The service is expected to read the escaped form: for a line break it gets a backslash and the
// letter n. Dropping the helper's escaping would change the stored prompts even though the JSON
// stayed valid.
TEST_F(PromptOnTheWire, MessageIsEscapedOnceBeforeTheJsonWriterAndKeepsNonAsciiText)
{
    struct Case
    {
        std::wstring prompt;
        QString stored; // "msg" as the service reads it
    };
    const std::vector<Case> cases = {
        {L"a\nb", QStringLiteral("a\\nb")},
        {L"say \"hi\"", QStringLiteral("say \\\"hi\\\"")},
        {std::wstring(L"x") + wchar_t(1), QStringLiteral("x\\u0001")},
        {L"path/to", QStringLiteral("path\\/to")},
        {L"caf\u00e9 \u65e5", QString::fromUtf8("caf\xc3\xa9 \xe6\x97\xa5")},
        {std::wstring(L"box ") + wchar_t(0xD83D) + wchar_t(0xDE00), QString::fromUtf8("box \xf0\x9f\x98\x80")},
    };
    for (const auto& c : cases)
    {
        // Earlier requests are cleared so that index 0 is the request of this case.
        Service().ClearRequests();
        RunChain(c.prompt);
        ASSERT_EQ(RunRequests().size(), 1u);
        EXPECT_EQ(RunRequests()[0].Json().value("msg").toString(), c.stored);
    }
    // On the wire the writer escapes the escaped text once more.
    Service().ClearRequests();
    RunChain(L"a\nb");
    // The raw literal holds two backslashes: the helper turned the line break into \n, and the
    // writer then doubled its backslash. The blank after the colon is part of the match, so the
    // writer's layout matters here.
    EXPECT_TRUE(RunRequests()[0].body.contains(R"("msg": "a\\nb")"));
}

TEST_F(PromptOnTheWire, RunBodyCarriesOnlyTheMembersThatApply)
{
    RunChain(L"first");
    const QJsonObject first = RunRequests().at(0).Json();
    // The fallbacks in these reads are chosen to differ from the expected values, so a missing
    // member is caught as well as a wrong one.
    EXPECT_EQ(first.value("model").toInt(-1), 2);
    EXPECT_EQ(first.value("user_key").toString(), "user-1");
    EXPECT_FALSE(first.value("is_error").toBool(true));
    EXPECT_EQ(first.value("target_prev_message_id").toInt(0), -1);
    EXPECT_FALSE(first.contains("context_key"));
    EXPECT_FALSE(first.contains("features"));
    EXPECT_FALSE(first.contains("no_op"));

    core_->features_ = {{"Filoma", "1"}, {"units", "cm"}};
    // Model 0 is a valid choice and must be sent, not left out as if it were unset.
    core_->model_ = 0;
    RunChain(L"second");
    const QJsonObject second = RunRequests().at(1).Json();
    EXPECT_EQ(second.value("context_key").toString(), QString::fromStdString(core_->contextKey_));
    EXPECT_EQ(second.value("features").toObject(), (QJsonObject{{"Filoma", "1"}, {"units", "cm"}}));
    EXPECT_EQ(second.value("model").toInt(-1), 0);
    EXPECT_EQ(second.value("target_prev_message_id").toInt(0), -1);
    EXPECT_FALSE(second.contains("no_op"));
}

// The key contains characters that would split or alter a query if sent as they are. Both the raw
// target and the decoded value are compared, so an encoding mistake cannot be hidden by a matching
// decoding one.
TEST_F(PromptOnTheWire, KeysInUrlsArePercentEncoded)
{
    const QString key = QString::fromUtf8("k&y=1 +%#\xc3\xa9");
    Service().AddUser(key, 5.0);
    core_->SetUserKey(L"k&y=1 +%#\u00e9");
    EXPECT_EQ(Await([&](auto callback) { core_->CheckConnection(callback, true); }), true);
    const RecordedRequest request = Service().RequestsTo("/validate_keys").at(0);
    EXPECT_EQ(request.target, "/validate_keys?user_key=k%26y%3D1%20%2B%25%23%C3%A9");
    EXPECT_EQ(request.QueryValue("user_key"), key);
    EXPECT_FALSE(request.query.hasQueryItem("context_key"));
    EXPECT_EQ(core_->balance_, L"5.00");
    // The run body carries the same key as text.
    RunChain(L"make box");
    EXPECT_EQ(RunRequests().at(0).Json().value("user_key").toString(), key);
}

} // namespace
} // namespace Talvor::Plugins::Wrenlo
