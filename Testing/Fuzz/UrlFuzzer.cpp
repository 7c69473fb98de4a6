// Address splitting against libcurl's own parse: where both accept an address of plain characters, they
// find the same user, password, host and port, and user information is never taken from a path, query
// or fragment.
#include "NativeTools/HttpRequest.h"
#include "NativeTools/TextConversions.h"
#include "Testing/Fuzz/FuzzCheck.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace
{

struct UrlDeleter
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string CurlPart(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr)
        return {};
    std::string result(text);
    curl_free(text);
    return result;
}

// Characters on which both parsers agree by their rules: no IPv6 literal, percent sign, blank or
// byte outside ASCII, which each normalises its own way.
bool IsPlain(const std::string& url)
{
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F || c == '[' || c == ']' ||
            c == '%' || c == '\\')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    const std::wstring wide = Talvor::AnsiToWide(url);
    Talvor::HttpUrlParts parts;
    const Talvor::HttpResult result = Talvor::ParseHttpUrl(wide, parts);
    if (result != Talvor::HttpResult::Ok)
    {
        TALVOR_FUZZ_CHECK(result == Talvor::HttpResult::InvalidUrl);
        return 0;
    }
    TALVOR_FUZZ_CHECK(parts.path.empty() || parts.path.front() == L'/');
    // The host never holds what ends the authority, nor an '@': an address that would give it one is refused.
    TALVOR_FUZZ_CHECK(parts.host.find_first_of(L"/?#@") == std::wstring::npos);
    // libcurl skips slashes after the scheme ("http:///o" names the host "o"), where no host is named here.
    if (!IsPlain(url) || parts.host.empty())
        return 0;

    const std::unique_ptr<CURLU, UrlDeleter> curl(curl_url());
    if (curl_url_set(curl.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return 0;
    // libcurl writes a host that reads as an IPv4 number in dotted form ("566" is 0.0.2.54).
    if (parts.host.front() < L'0' || parts.host.front() > L'9')
        TALVOR_FUZZ_CHECK(Talvor::WideToAnsi(parts.host) == CurlPart(curl.get(), CURLUPART_HOST));
    const std::string port = CurlPart(curl.get(), CURLUPART_PORT);
    TALVOR_FUZZ_CHECK(port.empty() ? parts.port == 0 : std::to_string(parts.port) == port);
    TALVOR_FUZZ_CHECK(Talvor::WideToAnsi(parts.user) == CurlPart(curl.get(), CURLUPART_USER));
    TALVOR_FUZZ_CHECK(Talvor::WideToAnsi(parts.password) == CurlPart(curl.get(), CURLUPART_PASSWORD));
    return 0;
}
