/*
 * Runs the helpers for error texts, network addresses, processor features, the clipboard and page
 * memory. Where the outcome depends on the machine, the tests check its form or the agreement of
 * two calls; the address choice runs on made-up adapters instead. The clipboard test switches the
 * clipboard off partway and must switch it on again before its later steps.
 */
#include "NativeTools/Aes128.h"
#include "NativeTools/Clipboard.h"
#include "NativeTools/Platform/Clipboard.h"
#include "NativeTools/Platform/SystemError.h"
#include "NativeTools/SystemInfo.h"
#include "NativeTools/VirtualBuffer.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace Talvor
{
namespace
{

TEST(SystemInfoTest, LastErrorTextNamesTheMessageAndCode)
{
#if defined(_WIN32)
    // The system's texts differ between Windows versions (and Wine): the form is what is fixed.
    Platform::SetLastSystemError(3);
    const std::string text = GetLastErrorText();
    EXPECT_TRUE(text.ends_with(" (0x3)")) << text;
    // The suffix alone has six characters, so a longer text proves that a message stands before
    // it.
    EXPECT_GT(text.size(), 7u) << text;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    Platform::SetLastSystemError(0x12345);
    EXPECT_EQ(GetLastErrorText(), "");
    return;
#endif
    // Opening a file in a missing folder sets errno to 2. Nothing that could change it may come
    // between this call and GetLastErrorText.
    std::FILE* file = std::fopen("/talvor-no-such-folder/missing.txt", "rb");
    ASSERT_EQ(file, nullptr);
    EXPECT_EQ(GetLastErrorText(), "No such file or directory (0x2)");
    Platform::SetLastSystemError(0x12345);
    // A code without a known message gives an empty text, not the bare number.
    EXPECT_EQ(GetLastErrorText(), "");
}

TEST(SystemInfoTest, MacAddressPrefersTheLowestEthernetIndexThenWireless)
{
    using Platform::NetworkAdapter;
    using Platform::NetworkAdapterType;
    const auto adapter = [](NetworkAdapterType type, std::uint32_t index, std::uint8_t first)
    {
        NetworkAdapter a;
        a.type = type;
        a.interfaceIndex = index;
        const std::uint8_t bytes[8] = {first, 0x11, 0x22, 0x33, 0x44, 0x55, 0, 0};
        std::copy(bytes, bytes + 8, a.physicalAddress);
        return a;
    };
    struct Case
    {
        std::vector<NetworkAdapter> adapters;
        bool found;
        std::uint64_t address;
    };
    // The first byte becomes the lowest of the number, so the last two hex digits tell which
    // adapter won. Index 7 beats 12, and on a tie the first listed stays. Ethernet wins over
    // wireless even with a higher index. Among wireless adapters the order in the list decides,
    // not the index: 3 is taken before 2.
    const Case cases[] = {
        {{adapter(NetworkAdapterType::Ethernet, 12, 0xa1), adapter(NetworkAdapterType::Ethernet, 7, 0xb2)},
         true,
         0x5544332211b2},
        {{adapter(NetworkAdapterType::Ethernet, 7, 0xa1), adapter(NetworkAdapterType::Ethernet, 7, 0xb2)},
         true,
         0x5544332211a1},
        {{adapter(NetworkAdapterType::Wireless, 1, 0xc3), adapter(NetworkAdapterType::Ethernet, 9, 0xd4)},
         true,
         0x5544332211d4},
        {{adapter(NetworkAdapterType::Other, 1, 0xe5), adapter(NetworkAdapterType::Wireless, 3, 0xf6),
          adapter(NetworkAdapterType::Wireless, 2, 0x07)},
         true,
         0x5544332211f6},
        {{adapter(NetworkAdapterType::Other, 1, 0xe5)}, false, 0x99},
        {{}, false, 0x99},
    };
    for (const Case& c : cases)
    {
        // The preset value must survive when no adapter qualifies.
        std::uint64_t out = 0x99;
        EXPECT_EQ(SelectMacAddress(c.adapters, out), c.found);
        EXPECT_EQ(out, c.address);
    }
}

TEST(SystemInfoTest, CpuIdReportsTheAesFlagOfLeafOne)
{
    CpuIdRegisters registers{};
    if (!GetCpuId(registers))
        GTEST_SKIP() << "no identification leaf 1";
    EXPECT_NE(registers.signature, 0u);
    // Bit 25 of ECX is the processor's AES flag, so both ways of asking must agree.
    EXPECT_EQ((registers.featuresEcx >> 25) & 1, HasAesInstructions() ? 1u : 0u);
    EXPECT_GE(GetProcessorCount(), 1u);
}

TEST(ClipboardTest, TextRoundTripsAndARefusingClipboardChangesNothing)
{
    ASSERT_TRUE(SetClipboardText("first line\nsecond"));
    std::string out;
    ASSERT_TRUE(GetClipboardText(out));
    EXPECT_EQ(out, "first line\nsecond");

    Platform::SetClipboardAvailable(false);
    EXPECT_FALSE(SetClipboardText("refused"));
    out = "kept";
    EXPECT_FALSE(GetClipboardText(out));
    EXPECT_EQ(out, "kept");
    Platform::SetClipboardAvailable(true);
    ASSERT_TRUE(GetClipboardText(out));
    // The refused write has left the earlier text in place.
    EXPECT_EQ(out, "first line\nsecond");

    Platform::ClearClipboard();
    // A cleared clipboard counts as failure, not as an empty text.
    EXPECT_FALSE(GetClipboardText(out));
}

TEST(VirtualBufferTest, GivesZeroFilledPageAlignedMemory)
{
    std::shared_ptr<void> buffer = AllocateVirtualBuffer(4096);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.get()) % 4096, 0u);
    const auto* bytes = static_cast<const unsigned char*>(buffer.get());
    EXPECT_TRUE(std::all_of(bytes, bytes + 4096, [](unsigned char b) { return b == 0; }));
    std::shared_ptr<void> copy = buffer;
    buffer.reset();
    static_cast<unsigned char*>(copy.get())[4095] = 1; // still owned by the copy
    // A size of zero gives a null pointer instead of an empty block.
    EXPECT_EQ(AllocateVirtualBuffer(0), nullptr);
}

} // namespace
} // namespace Talvor
