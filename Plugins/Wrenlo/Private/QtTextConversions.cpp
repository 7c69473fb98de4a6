/*
 * Copies text unit by unit between Qt strings and wide strings without decoding it, so a surrogate
 * pair passes through as two units.
 */
#include "Plugins/Wrenlo/Private/QtTextConversions.h"

namespace Talvor::Plugins::Wrenlo
{

std::wstring QStringToWideString(const QString& text)
{
    // A zero at index 3 gives a result of three units.
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    const qsizetype length = zero < 0 ? text.size() : zero;
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    const QChar* units = text.constData();
    for (qsizetype i = 0; i < length; ++i)
        result[static_cast<std::size_t>(i)] = static_cast<wchar_t>(units[i].unicode());
    return result;
}

QString WideStringToQString(std::wstring_view text)
{
    QString result(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* units = result.data();
    // Where wchar_t has 32 bits, the mask drops the upper half, so each element must already be a
    // UTF-16 unit.
    for (std::size_t i = 0; i < text.size(); ++i)
        units[i] = QChar(static_cast<char16_t>(text[i] & 0xFFFF));
    return result;
}

std::string WideStringToUtf8(std::wstring_view text)
{
    return WideStringToQString(text).toUtf8().toStdString();
}

} // namespace Talvor::Plugins::Wrenlo
