#include "Plugins/Wrenlo/Private/UserKeyProtection.h"

#include "NativeTools/Platform/FileSystem.h"
#include "NativeTools/StringTools.h"
#include "NativeTools/TextConversions.h"

#include <sodium.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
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

constexpr auto OwnerOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

bool ReadSecretKey(const std::filesystem::path& path, SecretKey& key)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (bytes.size() != key.size())
        return false;
    std::copy(bytes.begin(), bytes.end(), key.begin());
    // A key file that others could read is closed again to its owner.
    std::error_code error;
    if ((std::filesystem::status(path, error).permissions() & ~OwnerOnly) != std::filesystem::perms::none)
        std::filesystem::permissions(path, OwnerOnly, std::filesystem::perm_options::replace, error);
    return true;
}

bool CreateSecretKey(const std::filesystem::path& path, SecretKey& key)
{
    randombytes_buf(key.data(), key.size());
    // The file is its owner's alone from the moment it exists, so no other handle can be opened on it
    // before the key is written; an existing file or a planted link is not taken over.
    if (!Platform::CreateOwnerOnlyFile(Platform::FromFileSystemPath(path)))
        return false;
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(key.data()), static_cast<std::streamsize>(key.size()));
    stream.close();
    return static_cast<bool>(stream);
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
    const std::filesystem::path path = Platform::ToFileSystemPath(keyFilePath);
    SecretKey key{};
    if (!ReadSecretKey(path, key) && !CreateSecretKey(path, key))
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
    if (!ReadSecretKey(Platform::ToFileSystemPath(keyFilePath), key))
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
