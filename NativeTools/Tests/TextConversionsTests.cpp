/*
 * Exercises the text conversions, the terminated copies, the task memory copies and move
 * assignment of UniquePtr. The conversion tests compare tables of units and bytes, then repeat the
 * code page conversions with small chunks and expect the result of the whole conversion. The copy
 * tests tell owned results from borrowed ones by IsOwning and by address. The UniquePtr tests
 * share a free counter and the last freed pointer, so each of them resets the counter before it
 * starts.
 */
#include "NativeTools/TextConversions.h"
#include "Testing/NativeTools/AssertionCapture.h"
#include "Testing/NativeTools/PlatformOnly.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

using namespace Talvor;

namespace
{
// Builds wide text from numbers, so that unpaired surrogates and embedded NULs can be written; a
// wstring made from a plain literal would end at the first NUL. A surrogate pair stays two
// elements even where wchar_t has 32 bits.
std::wstring Units(std::initializer_list<unsigned> units)
{
    std::wstring text;
    for (const unsigned unit : units)
        text.push_back(static_cast<wchar_t>(unit));
    return text;
}

// Serves both directions: the encoding test reads wide as input, the decoding test reads utf8 as
// input.
struct Utf16Case
{
    std::wstring wide;
    std::string utf8;
};
} // namespace

TEST(TextConversions, Utf16ToUtf8EncodesEachUnitOnItsOwn)
{
    // The rows sit on the length limits: 0x7F is the last one-byte unit, 0x7FF the last of two
    // bytes and 0x800 the first of three. A surrogate is encoded like any other unit, so 0xD83D
    // gives ED A0 BD and a pair takes six bytes, not four.
    const Utf16Case cases[] = {
        {L"", ""},
        {L"A\x7F", "A\x7F"},
        {Units({0xE9}), "\xC3\xA9"},
        {Units({0x7FF}), "\xDF\xBF"},
        {Units({0x800}), "\xE0\xA0\x80"},
        {Units({0x20AC}), "\xE2\x82\xAC"},
        {Units({0xFFFF}), "\xEF\xBF\xBF"},
        {Units({0xD83D, 0xDE00}), "\xED\xA0\xBD\xED\xB8\x80"},
        {Units({'a', 0, 'b'}), std::string("a\0b", 3)},
    };
    for (const Utf16Case& c : cases)
        EXPECT_EQ(Utf16ToUtf8(c.wide), c.utf8) << Utf16ToUtf8(c.wide).size();
}

TEST(TextConversions, Utf8ToUtf16DecodesLeniently)
{
    // In the four-byte row F0 9F 98 is read as a three-byte sequence: 0xF0000 | 0x7C0 | 0x18 is
    // 0xF07D8, kept to 0x07D8, and the last byte 0x80 then stands alone. 0xC0 is no lead byte
    // here, so the 0x41 after it remains a character of its own.
    const Utf16Case cases[] = {
        {Units({0xE9}), "\xC3\xA9"},
        {Units({0x939}), "\xE0\xA4\xB9"},
        {Units({0xD83D, 0xDE00}), "\xED\xA0\xBD\xED\xB8\x80"},
        {Units({0x07D8, 0x0080}), "\xF0\x9F\x98\x80"}, // no four-byte sequences
        {Units({0xC0, 0x41}), "\xC0\x41"},
        {Units({0x80}), "\x80"},
        // Sequences cut short by the end read nothing past it.
        {Units({0xC3}), "\xC3"},
        {Units({0xE2, 0x82}), "\xE2\x82"},
        {Units({'x', 0xF0, 0x9F}), "x\xF0\x9F"},
    };
    for (const Utf16Case& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.wide) << c.utf8;
}

TEST(TextConversions, Utf16ThereAndBackKeepsEveryUnitString)
{
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<unsigned> unit(0, 0xFFFF);
    for (int round = 0; round < 200; ++round)
    {
        // Lengths run from 0 to 39, so an empty text can occur too.
        std::wstring text(random() % 40, L'\0');
        for (wchar_t& character : text)
            character = static_cast<wchar_t>(unit(random));
        // Holds for unpaired surrogates as well, because the encoder writes complete sequences
        // whose lead bytes, C2 to EF, the decoder maps back by length.
        ASSERT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    }
}

TEST(TextConversions, WideToNarrowLatin1KeepsLengthAndSaturates)
{
    // 0x20AC becomes 0xFF, not its low byte 0xAC.
    EXPECT_EQ(WideToNarrowLatin1(Units({0xE9, 0x20AC})), "\xE9\xFF");
    // 0xFF and 0x100 lie on either side of the limit and give the same byte, so the conversion
    // cannot be reversed.
    EXPECT_EQ(WideToNarrowLatin1(Units({'k', 0, 0xFF, 0x100})), std::string("k\0\xFF\xFF", 4));
}

TEST(TextConversions, AnsiCodePageIsStrictUtf8)
{
    TALVOR_SKIP_ON_WINDOWS("the POSIX build's UTF-8 ANSI code page");
    EXPECT_EQ(AnsiToWide(""), L"");
    // The length is passed explicitly because a view made from a C string would end at the NUL.
    EXPECT_EQ(AnsiToWide(std::string_view("a\0b", 3)), Units({'a', 0, 'b'}));
    EXPECT_EQ(AnsiToWide("\xE2\x82\xAC"), Units({0x20AC}));
    EXPECT_EQ(AnsiToWide("\xF0\x9F\x98\x80"), Units({0xD83D, 0xDE00}));
    // Malformed input: one replacement per maximal invalid subsequence.
    EXPECT_EQ(AnsiToWide("\xFF"), Units({0xFFFD}));
    // E2 82 is a valid start of a longer character, so both bytes share one replacement, and the z
    // that interrupts it is kept.
    EXPECT_EQ(AnsiToWide("\xE2\x82z"), Units({0xFFFD, 'z'}));
    // After ED only 80 to 9F may follow, so A0 cannot continue the sequence and each of the three
    // bytes is replaced separately.
    EXPECT_EQ(AnsiToWide("\xED\xA0\xBD"), Units({0xFFFD, 0xFFFD, 0xFFFD})); // encoded surrogate
    EXPECT_EQ(AnsiToWide("\xC0\xAF"), Units({0xFFFD, 0xFFFD}));             // overlong

    EXPECT_EQ(WideToAnsi(L""), "");
    EXPECT_EQ(WideToAnsi(Units({'a', 0, 0x20AC})), std::string("a\0\xE2\x82\xAC", 5));
    EXPECT_EQ(WideToAnsi(Units({0xD83D, 0xDE00})), "\xF0\x9F\x98\x80");
    // Neither surrogate has its partner next to it, so each becomes U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(WideToAnsi(Units({0xD800, 'x', 0xDC00})), "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

#if defined(_WIN32)
// Wine's and an English Windows' ANSI code page is 1252: one byte per character, a unit without a code of the
// code page becomes its default character, never a look-alike.
TEST(TextConversions, AnsiCodePageIsTheSystemsOnWindows)
{
    EXPECT_EQ(AnsiToWide(""), L"");
    EXPECT_EQ(AnsiToWide(std::string_view("a\0b", 3)), Units({'a', 0, 'b'}));
    EXPECT_EQ(AnsiToWide("\x80\xE9\x9F"), Units({0x20AC, 0xE9, 0x178}));
    EXPECT_EQ(WideToAnsi(Units({'a', 0, 0x20AC, 0xE9})), std::string("a\0\x80\xE9", 4));
    // The pair counts as two units here, each replaced by its own question mark, which makes three
    // with U+4E00.
    EXPECT_EQ(WideToAnsi(Units({0x4E00, 0xD83D, 0xDE00})), "???");
    // U+0100 has the look-alike 'A' in the code page's best-fit table.
    EXPECT_EQ(WideToAnsi(Units({0x100})), "?");
    // 0x80 is a full character here but looks like a UTF-8 continuation byte to the chunking. With
    // chunk 1 the piece starting at 0xE9 therefore takes 0x80 along; the joined text must not
    // change.
    const std::string narrow = "a\xE9\x80z";
    for (std::size_t chunk = 1; chunk <= 3; ++chunk)
        EXPECT_EQ(Detail::AnsiToWideInChunks(narrow, chunk), Units({'a', 0xE9, 0x20AC, 'z'})) << chunk;
}
#endif

TEST(TextConversions, AnsiConversionsInChunksNeverSplitACharacter)
{
    // The code page's characters side by side, then once more after a plain letter.
    Testing::AnsiText text = Testing::MakeAnsiText();
    for (const Testing::AnsiCharacter& character : Testing::AnsiCharacters)
    {
        text.wide += character.wide;
        text.ansi += character.ansi;
    }
    // The whole conversions must be right first, since the loop below measures the chunked ones
    // against the same texts.
    ASSERT_EQ(AnsiToWide(text.ansi), text.wide);
    ASSERT_EQ(WideToAnsi(text.wide), text.ansi);
    // Sizes 1 to 5 lie below, at and above the four bytes of the longest UTF-8 character, so both
    // cutting before a character and running past the limit occur.
    for (std::size_t chunk = 1; chunk <= 5; ++chunk)
    {
        EXPECT_EQ(Detail::AnsiToWideInChunks(text.ansi, chunk), text.wide) << chunk;
        EXPECT_EQ(Detail::WideToAnsiInChunks(text.wide, chunk), text.ansi) << chunk;
    }

    // Unpaired high surrogates right before a pair: however the chunks fall, the pair stays one character.
    const std::wstring strays = Units({0xD800, 0xD83D, 0xDE00, 'a', 0xDBFF, 0xDBFF, 0xD83D, 0xDE00, 0xD800});
    // The unchunked result is the reference, so the loop below works with any code page; the exact
    // bytes are checked only where it is UTF-8.
    const std::string whole = WideToAnsi(strays);
#if !defined(_WIN32)
    // The literal is split before the letter a, which would otherwise be read as a further hex
    // digit of \x80.
    ASSERT_EQ(whole, "\xEF\xBF\xBD\xF0\x9F\x98\x80"
                     "a\xEF\xBF\xBD\xEF\xBF\xBD\xF0\x9F\x98\x80\xEF\xBF\xBD");
#endif
    for (std::size_t chunk = 1; chunk <= strays.size(); ++chunk)
        EXPECT_EQ(Detail::WideToAnsiInChunks(strays, chunk), whole) << chunk;
}

TEST(TextConversions, MakeNullTerminatedCopiesBareViewsAndBorrowsTerminatedText)
{
    // Must outlive the results below that borrow its characters.
    const std::string text = "abcdef";

    // The character after this view is d, not a NUL, so the text can only be terminated in a copy.
    const UniquePtr<char const> part = MakeNullTerminated(std::string_view(text).substr(0, 3));
    EXPECT_TRUE(part.IsOwning());
    EXPECT_STREQ(part.Get(), "abc");

    // A view's end is never read, even where a NUL happens to follow it.
    const UniquePtr<char const> wholeView = MakeNullTerminated(std::string_view(text));
    EXPECT_TRUE(wholeView.IsOwning());
    EXPECT_NE(wholeView.Get(), text.c_str());
    EXPECT_STREQ(wholeView.Get(), "abcdef");

    const UniquePtr<char const> string = MakeNullTerminated(text);
    EXPECT_FALSE(string.IsOwning());
    EXPECT_EQ(string.Get(), text.c_str());

    // Selects the overload for C strings, which hands back the same pointer.
    const char* literal = "xyz";
    EXPECT_EQ(MakeNullTerminated(literal).Get(), literal);

    // The string is gone after this statement; the text can be read below only because it was
    // copied.
    const UniquePtr<char const> temporary = MakeNullTerminated(std::string("from a temporary"));
    EXPECT_TRUE(temporary.IsOwning());
    EXPECT_STREQ(temporary.Get(), "from a temporary");

    const UniquePtr<char const> empty = MakeNullTerminated(std::string_view());
    // A view starting at the end of the text is valid and empty. Both empty views give the same
    // static text, whatever their data pointers are.
    const UniquePtr<char const> otherEmpty = MakeNullTerminated(std::string_view(text).substr(6));
    EXPECT_FALSE(empty.IsOwning());
    EXPECT_STREQ(empty.Get(), "");
    EXPECT_EQ(empty.Get(), otherEmpty.Get());
}

TEST(TextConversions, MakeNullTerminatedWideFollowsTheNarrowRules)
{
    const std::wstring text = L"abcdef";
    const UniquePtr<wchar_t const> part = MakeNullTerminatedWide(std::wstring_view(text).substr(0, 3));
    EXPECT_TRUE(part.IsOwning());
    EXPECT_EQ(std::wstring(part.Get()), L"abc");
    EXPECT_EQ(MakeNullTerminatedWide(text).Get(), text.c_str());
    // The conversion to a view selects the copying overload, although the line above borrows from
    // the same string.
    EXPECT_TRUE(MakeNullTerminatedWide(std::wstring_view(text)).IsOwning());
    const UniquePtr<wchar_t const> empty = MakeNullTerminatedWide(std::wstring_view());
    EXPECT_FALSE(empty.IsOwning());
    EXPECT_EQ(empty.Get()[0], L'\0');
}

TEST(TextConversions, CopyToTaskMemoryStopsAtTheFirstNul)
{
    wchar_t* wide = CopyToTaskMemoryWide(L"abc");
    ASSERT_NE(wide, nullptr);
    // Compares four units, so the terminator is checked too.
    EXPECT_EQ(std::memcmp(wide, L"abc", 4 * sizeof(wchar_t)), 0);
    FreeTaskMemory(wide);

    // The view has three characters, but only the one before its NUL is copied.
    char* narrow = CopyToTaskMemory(std::string_view("a\0b", 3));
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(narrow, "a");
    FreeTaskMemory(narrow);

    // An empty text still gets memory of its own that must be freed, unlike the shared static text
    // of MakeNullTerminated.
    char* empty = CopyToTaskMemory("");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    FreeTaskMemory(empty);
}

namespace
{
int freedCount = 0;
int* lastFreed = nullptr;

// Only records the call and frees nothing, so the tests can hand local variables to owning
// pointers.
void CountFree(int* pointer)
{
    ++freedCount;
    lastFreed = pointer;
}

// Both wrap the same function but are separate objects, and the tests tell deleters apart by
// address.
const UniquePtrDeleter<int> countingDeleter(&CountFree);
const UniquePtrDeleter<int> otherCountingDeleter(&CountFree);
} // namespace

TEST(UniquePtr, MoveAssignmentCases)
{
    int a = 1;
    int b = 2;
    freedCount = 0;

    // Onto itself: nothing happens.
    UniquePtr<int> self(&a, &countingDeleter);
    UniquePtr<int>& alias = self;
    self = std::move(alias);
    EXPECT_EQ(self.Get(), &a);
    EXPECT_EQ(freedCount, 0);

    // Different pointers: takes the other's, empties it, then frees its previous pointer.
    UniquePtr<int> other(&b, &countingDeleter);
    self = std::move(other);
    EXPECT_EQ(self.Get(), &b);
    EXPECT_EQ(other.Get(), nullptr);
    EXPECT_EQ(other.GetDeleter(), nullptr);
    EXPECT_EQ(freedCount, 1);
    EXPECT_EQ(lastFreed, &a);

    // The same pointer, borrowed here and owned there: takes the other's deleter.
    UniquePtr<int> borrowed(&b, nullptr);
    // The move empties self, so owner alone holds b when it meets the borrowed pointer.
    UniquePtr<int> owner = std::move(self);
    borrowed = std::move(owner);
    EXPECT_EQ(borrowed.GetDeleter(), &countingDeleter);
    EXPECT_EQ(owner.Get(), nullptr);
    EXPECT_EQ(freedCount, 1);

    // The same pointer, owned here and borrowed there: nothing happens.
    UniquePtr<int> lender(&b, nullptr);
    borrowed = std::move(lender);
    EXPECT_EQ(borrowed.GetDeleter(), &countingDeleter);
    EXPECT_EQ(freedCount, 1);

    // A borrowed pointer is dropped without a call; only the next line frees b and raises the
    // count from 1 to 2.
    lender = UniquePtr<int>();
    borrowed = UniquePtr<int>();
    EXPECT_EQ(freedCount, 2);
    EXPECT_EQ(lastFreed, &b);
}

TEST(UniquePtr, SamePointerWithTwoDeletersIsReportedAndThrows)
{
    Testing::AssertionCapture assertions;
    int value = 0;
    freedCount = 0;
    UniquePtr<int> first(&value, &countingDeleter);
    UniquePtr<int> second(&value, &otherCountingDeleter);
    try
    {
        first = std::move(second);
        FAIL() << "no exception";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "Assert failed");
    }
    // The source has been emptied although the assignment threw, and the target keeps its own
    // deleter, so one owner remains.
    EXPECT_EQ(second.Get(), nullptr);
    EXPECT_EQ(second.GetDeleter(), nullptr);
    EXPECT_EQ(first.GetDeleter(), &countingDeleter);
    EXPECT_EQ(assertions.GetCount(), 1);
}

TEST(UniquePtr, OwnershipConflictReportNamesTheInstance)
{
    Testing::AssertionCapture assertions;
    UniquePtr<char const> owned = MakeNullTerminated(std::string_view("abc"));
    // Claims the same heap block through the same deleter. Two owners conflict even when their
    // deleters match, and the block must still be readable through owned afterwards.
    UniquePtr<char const> twin(owned.Get(), owned.GetDeleter());
    EXPECT_THROW(owned = std::move(twin), std::logic_error);
    ASSERT_EQ(assertions.GetFailures().size(), 1u);
    EXPECT_EQ(assertions.GetFailures()[0].function, "Talvor::UniquePtr<char const >::operator =");
    EXPECT_EQ(assertions.GetFailures()[0].text, "Assert failed");
    EXPECT_STREQ(owned.Get(), "abc");
}
