// The stored user key: any stored text opens to nothing unless it was sealed with this user's key, and
// every key sealed opens to itself.
#include "Plugins/Wrenlo/Private/UserKeyProtection.h"
#include "Testing/Fuzz/FuzzCheck.h"

#include <string>

namespace
{

const std::wstring& KeyFile()
{
    static const std::wstring path =
        Talvor::Fuzz::WidenBytes(Talvor::Fuzz::MakeScratchFolder("TalvorUserKeyFuzz") + "/Wrenlo.key");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Talvor::Plugins::Wrenlo;
    FuzzedDataProvider input(data, size);
    const bool seal = input.ConsumeBool();
    if (!seal)
    {
        // A forged or damaged text: the key is absent, and the output untouched.
        const std::string stored = input.ConsumeRemainingBytesAsString();
        std::wstring key = L"untouched";
        TALVOR_FUZZ_CHECK(!UnprotectUserKey(stored, KeyFile(), key));
        TALVOR_FUZZ_CHECK(key == L"untouched");
        return 0;
    }
    // Keys are typed text: whole characters, no lone surrogates.
    std::wstring key;
    for (const wchar_t unit : Talvor::Fuzz::ConsumeUtf16(input, 256))
        if (unit < 0xD800 || unit > 0xDFFF)
            key.push_back(unit);
    const std::string stored = ProtectUserKey(key, KeyFile());
    TALVOR_FUZZ_CHECK(IsProtectedUserKey(stored));
    std::wstring opened;
    TALVOR_FUZZ_CHECK(UnprotectUserKey(stored, KeyFile(), opened));
    TALVOR_FUZZ_CHECK(opened == key);
    return 0;
}
