#include "Plugins/Wrenlo/Private/QtTextConversions.h"

#include "NativeTools/TextConversions.h"

#include <cstring>

namespace Talvor::Plugins::Wrenlo
{

std::wstring QStringToWideString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return Utf8ToUtf16(std::string_view(bytes.constData(), std::strlen(bytes.constData())));
}

QString WideStringToQString(std::wstring_view text)
{
    const std::string bytes = Utf16ToUtf8(text);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace Talvor::Plugins::Wrenlo
