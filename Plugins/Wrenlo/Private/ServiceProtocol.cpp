/*
 * Turns text into forms that fit a JSON string or a URL, network error codes into short phrases,
 * and JSON members into plain values. The readers never fail: a member that is absent or of
 * another type yields an empty string, false or the caller's default, so callers cannot tell such
 * a member from one that really holds that value.
 */
#include "Plugins/Wrenlo/Private/ServiceProtocol.h"

#include "Plugins/Wrenlo/Private/QtTextConversions.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonValue>
#include <QtNetwork/QNetworkReply>

#include <fmt/format.h>

namespace Talvor::Plugins::Wrenlo
{

std::string EscapeJsonString(std::string_view text)
{
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char character : text)
    {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // pass the test for control characters below. As unsigned values they are 128 or more and
        // are copied unchanged.
        const auto byte = static_cast<unsigned char>(character);
        switch (byte)
        {
        case '\b':
            escaped += "\\b";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\f':
            escaped += "\\f";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '"':
            escaped += "\\\"";
            break;
        case '/':
            escaped += "\\/";
            break;
        case '\\':
            escaped += "\\\\";
            break;
        default:
            if (byte < 32)
            {
                escaped += "\\u00";
                escaped += HexDigits[byte >> 4];
                escaped += HexDigits[byte & 15];
            }
            else
                escaped += character;
        }
    }
    return escaped;
}

std::string EncodeUrlValue(std::string_view value)
{
    // Letters, digits and the marks - . _ ~ stay as they are; "a b&c" becomes "a%20b%26c".
    const QByteArray encoded = QByteArray(value.data(), static_cast<qsizetype>(value.size())).toPercentEncoding();
    return std::string(encoded.constData(), static_cast<std::size_t>(encoded.size()));
}

std::string NetworkErrorText(int error)
{
    switch (static_cast<QNetworkReply::NetworkError>(error))
    {
    case QNetworkReply::ConnectionRefusedError:
        return "connection refused";
    case QNetworkReply::RemoteHostClosedError:
        return "the connection was closed";
    case QNetworkReply::HostNotFoundError:
        return "service not found";
    // Qt aborts a request whose transfer time-out expires and reports it as cancelled, so both
    // codes get the same words.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return "no answer in time";
    case QNetworkReply::SslHandshakeFailedError:
        return "no secure connection";
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return "redirected elsewhere";
    // Reported when a request would have to be sent again but its body cannot be read a second
    // time.
    case QNetworkReply::ContentReSendError:
        return "the connection dropped";
    case QNetworkReply::ContentNotFoundError:
        return "not found";
    case QNetworkReply::InternalServerError:
        return "service error";
    case QNetworkReply::ServiceUnavailableError:
        return "service unavailable";
    default:
        // Zero, which means no error, also ends up here as "network error 0", so check for success
        // first.
        return fmt::format("network error {}", error);
    }
}

std::wstring ReadWideString(const QJsonObject& object, const char* key)
{
    // The text also ends at its first zero unit, which the UTF-8 reader below does not do.
    return QStringToWideString(object.value(QLatin1String(key)).toString());
}

std::string ReadUtf8String(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString().toStdString();
}

std::int32_t ReadInt(const QJsonObject& object, const char* key, std::int32_t defaultValue)
{
    // The default also stands in for numbers that are not whole, such as 2.5, and for digits in a
    // string.
    return object.value(QLatin1String(key)).toInt(defaultValue);
}

bool ReadBool(const QJsonObject& object, const char* key)
{
    // There is no conversion: the number 1 and the string "true" both read as false.
    return object.value(QLatin1String(key)).toBool(false);
}

} // namespace Talvor::Plugins::Wrenlo
