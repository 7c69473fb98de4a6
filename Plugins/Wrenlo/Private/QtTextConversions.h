#pragma once
// Text between Qt and the core: QString holds UTF-16, the core's wide strings hold UTF-16 units too,
// converted through UTF-8 and the foundation's decoder.

#include <QtCore/QString>

#include <string>
#include <string_view>

namespace Talvor::Plugins::Wrenlo
{

// The UTF-8 bytes of the text up to the first zero byte, decoded into UTF-16 units.
std::wstring QStringToWideString(const QString& text);
// The wide text as a QString (its UTF-8 form read by Qt).
QString WideStringToQString(std::wstring_view text);

} // namespace Talvor::Plugins::Wrenlo
