#include "NativeTools/Platform/StringResources.h"

#include <gtest/gtest.h>

#include <string>

#if !defined(_WIN32)
// The program's string table, as StringResourcesTests.rc gives it to the Windows build.
extern "C" __attribute__((visibility("default"))) const Talvor::Platform::StringTableEntry TalvorStringResources[] = {
    {1, L"First"},
    {2, L"caf\x00e9 \x20ac \xd83d\xde00"},
    {16, L"Second block"},
    {0, nullptr},
};
#endif

namespace Talvor
{
namespace
{

TEST(StringResources, TheProgramsStringsAreCopiedByIdAndCutToTheRoom)
{
    struct Case
    {
        unsigned id;
        int room;
        std::wstring text;
    };
    const Case cases[] = {
        {1, 16, L"First"},
        {2, 16, L"caf\x00e9 \x20ac \xd83d\xde00"}, // UTF-16 units as stored, the pair kept
        {16, 16, L"Second block"},                 // Windows keeps strings in blocks of 16 ids
        {1, 6, L"First"},                          // the text and its NUL fill the room
        {1, 5, L"Firs"},
        {1, 1, L""},
        {3, 16, L""},
        {0, 16, L""},
        {0x10001, 16, L""}, // a resource id has 16 bits: this is not string 1
    };
    for (const Case& c : cases)
    {
        wchar_t buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), L'#');
        const int copied = Platform::LoadLibraryString(nullptr, c.id, buffer, c.room);
        EXPECT_EQ(copied, static_cast<int>(c.text.size())) << c.id << " " << c.room;
        EXPECT_EQ(std::wstring(buffer, c.text.size() + 1), c.text + L'\0') << c.id << " " << c.room;
    }

    wchar_t untouched[2] = {L'#', L'#'};
    EXPECT_EQ(Platform::LoadLibraryString(nullptr, 1, untouched, 0), 0);
    EXPECT_EQ(Platform::LoadLibraryString(nullptr, 1, nullptr, 16), 0);
    EXPECT_EQ(untouched[0], L'#');
}

} // namespace
} // namespace Talvor
