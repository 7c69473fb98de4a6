#include "Plugins/Wrenlo/Private/UserKeyProtection.h"

#include "NativeTools/Platform/FileLock.h"
#include "NativeTools/Platform/FileSystem.h"
#include "NativeTools/Platform/OwnFiles.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/StringTools.h"
#include "NativeTools/TextConversions.h"

#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <vector>

namespace Talvor::Plugins::Wrenlo
{

namespace
{

constexpr std::string_view Marker = "sbx1:";
using SecretKey = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

bool InitialiseSodium()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The key file is used only when it is a regular file of this user, reached without a link, holding a key
// of the right length: a link planted at its name would make its target the secret, and another user's
// file would be a secret that user knows.
bool ReadSecretKey(const std::wstring& path, SecretKey& key)
{
    Platform::OwnFileReadOptions options;
    options.maxBytes = key.size();
    // A key file that others could read is closed again to its owner.
    options.closeToOthers = true;
    std::string bytes;
    const bool usable =
        Platform::ReadOwnFile(path, options, bytes) == Platform::OwnFileStatus::Done && bytes.size() == key.size();
    if (usable)
        std::copy(bytes.begin(), bytes.end(), key.begin());
    sodium_memzero(bytes.data(), bytes.size());
    return usable;
}

// Puts a new key file in place of whatever stands at its name (nothing, a truncated file, a link, another
// user's file) through a new file that is renamed over it, so a write that fails half way leaves the old
// state and never a key file that is refused for ever. What was sealed with a replaced key can no longer
// be opened: it reads as absent.
bool ReplaceSecretKey(const std::wstring& path, SecretKey& key)
{
    static std::atomic<unsigned> writeCounter{0};
    randombytes_buf(key.data(), key.size());
    const std::wstring temporary = path + AnsiToWide(fmt::format(".{}-{}.tmp", GetCallingProcessId(), ++writeCounter));
    if (!Platform::WriteNewOwnerOnlyFile(temporary,
                                         std::string_view(reinterpret_cast<const char*>(key.data()), key.size())))
        return false;
    if (Platform::ReplaceWithFile(temporary, path))
        return true;
    Platform::RemoveFileAt(temporary);
    return false;
}

} // namespace

std::wstring UserKeyFilePath(std::wstring_view settingsFilePath)
{
    const std::filesystem::path settings = Platform::ToFileSystemPath(settingsFilePath);
    return Platform::FromFileSystemPath(settings.parent_path() / "Wrenlo.key");
}

std::string ProtectUserKey(std::wstring_view userKey, std::wstring_view keyFilePath)
{
    if (!InitialiseSodium())
        return {};
    const std::wstring path(keyFilePath);
    // Two processes that both find the key file unusable would each put a key of their own in its place,
    // and the value sealed with the first key would be lost.
    const Platform::ExclusiveFileLock lock(path + L".lock");
    if (!lock.IsHeld())
        return {};
    SecretKey key{};
    if (!ReadSecretKey(path, key) && !ReplaceSecretKey(path, key))
        return {};

    const std::string plain = Utf16ToUtf8(userKey);
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), sealed.data(),
                          key.data());
    sodium_memzero(key.data(), key.size());
    return std::string(Marker) + ToBase64(sealed.data(), static_cast<std::uint32_t>(sealed.size()));
}

bool IsProtectedUserKey(std::string_view stored)
{
    return stored.substr(0, Marker.size()) == Marker;
}

bool UnprotectUserKey(std::string_view stored, std::wstring_view keyFilePath, std::wstring& userKey)
{
    if (!IsProtectedUserKey(stored) || !InitialiseSodium())
        return false;
    std::string sealed;
    FromBase64(stored.substr(Marker.size()), sealed);
    if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return false;
    SecretKey key{};
    if (!ReadSecretKey(std::wstring(keyFilePath), key))
        return false;

    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string plain(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    const bool opened =
        crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), bytes + crypto_secretbox_NONCEBYTES,
                                   sealed.size() - crypto_secretbox_NONCEBYTES, bytes, key.data()) == 0;
    sodium_memzero(key.data(), key.size());
    if (!opened)
        return false;
    userKey = Utf8ToUtf16(plain);
    sodium_memzero(plain.data(), plain.size());
    return true;
}

} // namespace Talvor::Plugins::Wrenlo
