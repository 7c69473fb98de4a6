#pragma once
// Text between Qt and the core: QString holds UTF-16 and the core's wide strings hold UTF-16 units too,
// so the units are copied as they are. (A round trip through the foundation's UTF-8 codec would break
// characters outside the basic plane, such as emoji, which that codec keeps as unpaired surrogates.)

#include <QtCore/QString>

#include <string>
#include <string_view>

namespace Talvor::Plugins::Wrenlo
{

// The UTF-16 units of the text up to the first zero unit.
std::wstring QStringToWideString(const QString& text);
// The wide text's UTF-16 units as a QString.
QString WideStringToQString(std::wstring_view text);
// The wide text as standard UTF-8, surrogate pairs joined into four-byte sequences.
std::string WideStringToUtf8(std::wstring_view text);

} // namespace Talvor::Plugins::Wrenlo
