// The service's reply readers on any JSON, and the escaping of request text: an escaped text inside a
// JSON string reads back as the text, and a percent-encoded value decodes back to the value.
#include "Plugins/Wrenlo/Private/ServiceProtocol.h"
#include "Testing/Fuzz/FuzzCheck.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <string>

namespace
{

using namespace Talvor::Plugins::Wrenlo;

void ReadMembers(const QJsonObject& object)
{
    for (const QString& name : object.keys())
    {
        // The readers take member names as terminated Latin-1 text, as the service's are.
        const QByteArray key = name.toUtf8();
        if (QString::fromLatin1(key) != name || key.contains('\0'))
            continue;
        const QJsonValue value = object.value(name);
        const std::string utf8 = ReadUtf8String(object, key.constData());
        const std::wstring wide = ReadWideString(object, key.constData());
        // A member of another type reads as its default.
        if (!value.isString())
            TALVOR_FUZZ_CHECK(utf8.empty() && wide.empty());
        else
        {
            // The same text both ways: its UTF-8 in the narrow form, its UTF-16 units up to the first zero
            // unit in the wide one.
            const QString whole = value.toString();
            TALVOR_FUZZ_CHECK(utf8 == whole.toStdString());
            const qsizetype zero = whole.indexOf(QChar(u'\0'));
            const QString text = zero < 0 ? whole : whole.left(zero);
            TALVOR_FUZZ_CHECK(wide.size() == static_cast<std::size_t>(text.size()));
            for (qsizetype i = 0; i < text.size(); ++i)
                TALVOR_FUZZ_CHECK(wide[static_cast<std::size_t>(i)] == static_cast<wchar_t>(text[i].unicode()));
        }
        const std::int32_t number = ReadInt(object, key.constData(), -12345);
        if (!value.isDouble())
            TALVOR_FUZZ_CHECK(number == -12345);
        if (!value.isBool())
            TALVOR_FUZZ_CHECK(!ReadBool(object, key.constData()));
        if (value.isObject())
            ReadMembers(value.toObject());
    }
}

int HexValue(char c)
{
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonDocument reply = QJsonDocument::fromJson(bytes);
    if (reply.isObject())
        ReadMembers(reply.object());
    for (const QJsonValue& element : reply.array())
        if (element.isObject())
            ReadMembers(element.toObject());

    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string escaped = EscapeJsonString(text);
    for (const char c : escaped)
        TALVOR_FUZZ_CHECK(static_cast<unsigned char>(c) >= 32);
    // Valid UTF-8 comes back whole; other bytes stay bytes, which a JSON reader may replace.
    if (QString::fromUtf8(bytes).toUtf8() == bytes)
    {
        const QJsonDocument wrapped = QJsonDocument::fromJson(QByteArray::fromStdString("[\"" + escaped + "\"]"));
        TALVOR_FUZZ_CHECK(wrapped.isArray() && wrapped.array().size() == 1);
        TALVOR_FUZZ_CHECK(wrapped.array().at(0).toString().toUtf8() == bytes);
    }

    const std::string encoded = EncodeUrlValue(text);
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i)
    {
        const char c = encoded[i];
        if (c == '%')
        {
            TALVOR_FUZZ_CHECK(i + 2 < encoded.size());
            decoded.push_back(static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2])));
            i += 2;
            continue;
        }
        const bool unreserved = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        TALVOR_FUZZ_CHECK(unreserved);
        decoded.push_back(c);
    }
    TALVOR_FUZZ_CHECK(decoded == text);
    return 0;
}
