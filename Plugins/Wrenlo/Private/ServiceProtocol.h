#pragma once
// The wire format of the web service: escaping of prompt text, URL values, and reading reply members
// with their defaults. A reply member of another JSON type than expected reads as its default.

#include <QtCore/QJsonObject>

#include <cstdint>
#include <string>
#include <string_view>

namespace Talvor::Plugins::Wrenlo
{

// The lowest client protocol version that this client speaks.
inline constexpr int ClientProtocolVersion = 1;

// Escapes narrow text byte by byte for a JSON string: \b \t \n \f \r \" \/ \\, other bytes below 32
// as \u00XX (upper-case hexadecimal); bytes from 32 to 255 stay as they are.
std::string EscapeJsonString(std::string_view text);

// Percent-encodes a value for a URL query: every byte except ASCII letters, digits and "-._~".
std::string EncodeUrlValue(std::string_view value);

// A short text for the network error code of a failed request, for the status line. It never holds
// the request's address, which holds the user key.
std::string NetworkErrorText(int error);

// Reply members: the string as wide text, as UTF-8, the integer and the bool, each with its default.
std::wstring ReadWideString(const QJsonObject& object, const char* key);
std::string ReadUtf8String(const QJsonObject& object, const char* key);
std::int32_t ReadInt(const QJsonObject& object, const char* key, std::int32_t defaultValue);
bool ReadBool(const QJsonObject& object, const char* key);

} // namespace Talvor::Plugins::Wrenlo
