#pragma once
// The user key at rest: sealed with a secret box under a random per-user key that is kept in a file
// only its owner may read and write, beside the settings file. Only a regular file of this user, not
// reached through a link, serves as the key file. The sealed form is a marker followed by
// Base64 text, so a plain key found in the settings file can still be told apart and read.

#include <string>
#include <string_view>

namespace Talvor::Plugins::Wrenlo
{

// The file of the per-user key, beside the settings file.
std::wstring UserKeyFilePath(std::wstring_view settingsFilePath);

// The sealed text of the key; creates the per-user key file when missing, and replaces one that cannot
// be used (whatever was sealed with it then reads as absent). Empty when no key file can be made (the
// caller then stores nothing).
std::string ProtectUserKey(std::wstring_view userKey, std::wstring_view keyFilePath);

// True when the stored text is in the sealed form (whether or not it can be opened).
bool IsProtectedUserKey(std::string_view stored);

// Opens a sealed text; false when the per-user key is missing or unusable, or the text was not sealed
// with it: the user key is then absent, never the sealed text.
bool UnprotectUserKey(std::string_view stored, std::wstring_view keyFilePath, std::wstring& userKey);

} // namespace Talvor::Plugins::Wrenlo
