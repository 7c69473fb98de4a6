/*
 * Tests the random numbers from the bottom up: AES-128 against published vectors, then the engines
 * that encrypt a counter with it, then the conversions and distributions that turn their outputs
 * into numbers. CounterWords builds the expected engine output directly from the software cipher,
 * which the vectors have to prove first. The distributions are also run on a ScriptedEngine,
 * because the outputs at the edges of the range are too rare to wait for in a real sequence.
 */
#include "NativeTools/Random.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace Talvor
{
namespace
{

// Takes two digits per byte and ignores an odd last one. Adding 1 to i, rather than subtracting
// from the unsigned size, keeps the loop condition right for an empty string.
std::vector<std::uint8_t> FromHex(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// High half of the byte first and in lower case, to match the expected strings character by
// character.
std::string ToHex(const std::uint8_t* bytes, std::size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
    {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Each string is 32 hex digits, the 16 bytes of a key or block.
struct AesVector
{
    const char* key;
    const char* plain;
    const char* cipher;
};

// FIPS-197 Appendix B and Appendix C.1.
constexpr AesVector Fips197Vectors[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
};

TEST(Aes128Software, KeyScheduleMatchesFips197AppendixA)
{
    AesRoundKeys keys;
    // The vector from FromHex is a temporary that lives until the end of this statement, so its
    // pointer is good for the call but must not be kept.
    AesExpandKeySoftware(FromHex("2b7e151628aed2a6abf7158809cf4f3c").data(), keys);
    // The schedule holds 11 round keys of 16 bytes. Bytes 0 to 15 are the cipher key itself, so
    // offset 16 is the first derived key and offset 160 the last.
    EXPECT_EQ(ToHex(keys.bytes + 16, 16), "a0fafe1788542cb123a339392a6c7605");
    EXPECT_EQ(ToHex(keys.bytes + 160, 16), "d014f9a8c9ee2589e13f0cc8b6630ca6");
}

TEST(Aes128Software, EncryptsAndDecryptsFips197Vectors)
{
    for (const AesVector& vector : Fips197Vectors)
    {
        AesRoundKeys keys;
        AesExpandKeySoftware(FromHex(vector.key).data(), keys);
        std::uint8_t cipher[16], plain[16];
        AesEncryptBlockSoftware(keys, FromHex(vector.plain).data(), cipher);
        EXPECT_EQ(ToHex(cipher, 16), vector.cipher);
        // Decrypts the block just computed with the same round keys, so this is also a round trip.
        AesDecryptBlockSoftware(keys, cipher, plain);
        EXPECT_EQ(ToHex(plain, 16), vector.plain);
    }
}

TEST(Aes128Hardware, AgreesWithSoftwareOnVectorsAndRandomBlocks)
{
    // The hardware functions can't run on a processor that lacks the instructions, so the test has
    // to stop before the first call.
    if (!HasAesInstructions())
        GTEST_SKIP() << "the processor has no AES instructions";
    EXPECT_TRUE(UsesAesInstructions());

    std::vector<std::vector<std::uint8_t>> keys, blocks;
    for (const AesVector& vector : Fips197Vectors)
    {
        keys.push_back(FromHex(vector.key));
        blocks.push_back(FromHex(vector.plain));
    }
    // A fixed seed gives the same 64 pairs on every run, so an index in a failure message can be
    // looked up again. Key i belongs to block i.
    SoftwareRandomEngine source(12345);
    for (int i = 0; i < 64; ++i)
    {
        std::uint8_t key[16], block[16];
        source.NextBlock(key);
        source.NextBlock(block);
        keys.emplace_back(key, key + 16);
        blocks.emplace_back(block, block + 16);
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        AesRoundKeys softwareKeys, hardwareKeys;
        AesExpandKeySoftware(keys[i].data(), softwareKeys);
        AesExpandKeyHardware(keys[i].data(), hardwareKeys);
        // Compares the whole schedule first: a difference here would make the ciphertexts differ
        // too and hide where it began.
        ASSERT_EQ(softwareKeys, hardwareKeys) << "key " << i;
        std::uint8_t softwareOut[16], hardwareOut[16];
        AesEncryptBlockSoftware(softwareKeys, blocks[i].data(), softwareOut);
        AesEncryptBlockHardware(hardwareKeys, blocks[i].data(), hardwareOut);
        ASSERT_EQ(ToHex(softwareOut, 16), ToHex(hardwareOut, 16)) << "block " << i;
    }
}

// The engine is taken by reference and moves on by count outputs, so two calls in a row give
// successive parts of its sequence.
template <class Engine>
std::vector<std::uint32_t> Draw(Engine& engine, int count)
{
    std::vector<std::uint32_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(engine.NextUInt32());
    return values;
}

// The four words of the encryption of (block, stream) under the seed's key, computed independently of the engine.
std::vector<std::uint32_t> CounterWords(std::int32_t seed, std::uint64_t block, std::uint64_t stream)
{
    // The same key that an engine built from a bare seed uses: zeros for the other parts and the
    // folded seed.
    const RandomKeyBlock key = MakeRandomKeyBlock(0, 0, 0, FoldSeed(seed));
    AesRoundKeys roundKeys;
    AesExpandKeySoftware(key.data(), roundKeys);
    std::uint8_t counter[16], out[16];
    for (int i = 0; i < 8; ++i)
    {
        // The counter block has the block number in bytes 0 to 7 and the stream in bytes 8 to 15,
        // lowest byte first. Block 1 of stream 5 is 01, seven zeros, 05, seven zeros.
        counter[i] = static_cast<std::uint8_t>(block >> (8 * i));
        counter[8 + i] = static_cast<std::uint8_t>(stream >> (8 * i));
    }
    AesEncryptBlockSoftware(roundKeys, counter, out);
    std::vector<std::uint32_t> words;
    for (int w = 0; w < 4; ++w)
        words.push_back(std::uint32_t(out[4 * w]) | std::uint32_t(out[4 * w + 1]) << 8 |
                        std::uint32_t(out[4 * w + 2]) << 16 | std::uint32_t(out[4 * w + 3]) << 24);
    return words;
}

TEST(RandomKeyTest, KeyBlockLayoutAndSeedFolding)
{
    const RandomKeyBlock block = MakeRandomKeyBlock(0xab, 0x1234, 0x5678, 0x9abc);
    // 0xab is byte 3. The next two values follow from byte 8 and the seed is in bytes 12 and 13,
    // each lowest byte first: 0x1234 appears as 34 12.
    EXPECT_EQ(ToHex(block.data(), 16), "546c76ab0000000034127856bc9a0000");
    EXPECT_EQ(FoldSeed(0), FoldSeed(65537));
    EXPECT_EQ(FoldSeed(1), FoldSeed(65536));
    EXPECT_EQ(FoldSeed(-1), 0);
    // Folding is the exclusive or of the upper and lower 16 bits: 0x1234 ^ 0x5678 = 0x444c. Both
    // halves are equal in 65537 and -1, which therefore give 0.
    EXPECT_EQ(FoldSeed(0x12345678), 0x444c);
    EXPECT_EQ(RandomKey(1, 2, 3, 65537).GetSeed(), 0);
}

TEST(RandomEngineTest, OutputsAreTheWordsOfSuccessiveCounterBlocks)
{
    RandomEngine engine(77);
    std::vector<std::uint32_t> expected = CounterWords(77, 0, 0);
    const std::vector<std::uint32_t> second = CounterWords(77, 1, 0);
    expected.insert(expected.end(), second.begin(), second.end());
    // Eight outputs are exactly blocks 0 and 1, four words each.
    EXPECT_EQ(Draw(engine, 8), expected);

    // Re-streaming drops the rest of the buffer and starts at block 0 of the new stream.
    engine.NextUInt32();
    engine.SetStream(5);
    EXPECT_EQ(Draw(engine, 4), CounterWords(77, 0, 5));
}

TEST(RandomEngineTest, FoldedSeedsShareTheirSequence)
{
    RandomEngine a(0), b(65537), c(1), d(65536);
    const std::vector<std::uint32_t> zero = Draw(a, 12);
    EXPECT_EQ(zero, Draw(b, 12));
    const std::vector<std::uint32_t> one = Draw(c, 12);
    EXPECT_EQ(one, Draw(d, 12));
    // Without this, an engine that ignored its seed would pass the two comparisons above.
    EXPECT_NE(zero, one);
}

// CounterWords shares FoldSeed and MakeRandomKeyBlock with the engine, so a change in those would
// go unnoticed there. These literal values catch it.
TEST(RandomEngineTest, FirstOutputsOfSeedZeroStayTheSame)
{
    // Frozen once: a change here changes every seeded result of the library.
    RandomEngine engine(0);
    const std::vector<std::uint32_t> golden = {1058591228u, 3063940539u, 2578604482u,
                                               3353951667u, 36422359u,   2583368288u};
    EXPECT_EQ(Draw(engine, 6), golden);
}

TEST(RandomEngineTest, AllFormsGiveTheSameSequence)
{
    const bool hardware = HasAesInstructions();
    const RandomKey key(3, 1000, 2000, -42);
    RandomEngine dispatching(key, 9);
    SoftwareRandomEngine software(key, 9);
    // 1001 outputs are 250 whole blocks and one word of the next, so the refill is tested many
    // times and the end lies inside a block.
    const std::vector<std::uint32_t> expected = Draw(software, 1001);
    EXPECT_EQ(Draw(dispatching, 1001), expected);
    if (hardware)
    {
        HardwareRandomEngine hardwareEngine(key, 9);
        EXPECT_EQ(Draw(hardwareEngine, 1001), expected);
    }

    // The raw key block and the round-key constructions are the same engine.
    SoftwareRandomEngine fromBlock(MakeRandomKeyBlock(3, 1000, 2000, FoldSeed(-42)), std::uint64_t{9});
    RandomEngine fromRoundKeys(dispatching.GetRoundKeys(), std::uint64_t{9});
    EXPECT_EQ(Draw(fromBlock, 1001), expected);
    EXPECT_EQ(Draw(fromRoundKeys, 1001), expected);
}

TEST(RandomEngineTest, CopiesContinueIndependently)
{
    RandomEngine engine(5);
    // Three of four words used: the copy has to take over the word still in the buffer as well as
    // the counter. The original then draws first, so state shared between the two would show in
    // the copy's values.
    Draw(engine, 3);
    RandomEngine copy = engine;
    const std::vector<std::uint32_t> fromOriginal = Draw(engine, 10);
    EXPECT_EQ(Draw(copy, 10), fromOriginal);
}

TEST(CounterBlockGeneratorTest, GivesWordZeroOfEachBlockAndWholeBlocks)
{
    const RandomKey key(0, 0, 0, 77);
    // Uses one word of each block and drops the other three, so its second output comes from block
    // 1 and not from word 1 of block 0.
    CounterBlockGenerator generator(key.GetRoundKeys(), 0);
    EXPECT_EQ(generator.NextUInt32(), CounterWords(77, 0, 0)[0]);
    EXPECT_EQ(generator.NextUInt32(), CounterWords(77, 1, 0)[0]);
    generator.SetStream(5);
    EXPECT_EQ(generator.NextUInt32(), CounterWords(77, 0, 5)[0]);

    // NextBlock of an engine leaves its word buffer alone.
    SoftwareRandomEngine engine(77);
    EXPECT_EQ(engine.NextUInt32(), CounterWords(77, 0, 0)[0]);
    std::uint8_t block[16];
    // Block 0 is already in the word buffer, so this takes block 1. The next word drawn is still
    // word 1 of block 0.
    engine.NextBlock(block);
    EXPECT_EQ(engine.NextUInt32(), CounterWords(77, 0, 0)[1]);
    // Looks at the word as it lies in memory, which has the block's byte order on little-endian
    // processors.
    EXPECT_EQ(ToHex(block, 4), ToHex(reinterpret_cast<const std::uint8_t*>(CounterWords(77, 1, 0).data()), 4));
}

TEST(RandomEngineTest, ConversionsAtTheEndsOfTheOutputRange)
{
    EXPECT_EQ(RandomEngine::ToFloat(0), 0.0f);
    EXPECT_EQ(RandomEngine::ToSignedFloat(0), -1.0f);
    EXPECT_EQ(RandomEngine::ToDouble(0), 0.0);
    // Floats just below 2^32 are 256 apart. 4294967168 is halfway between the last of them and
    // 2^32 and rounds up, so from there on the result is 1 exactly; 4294967167 is the last output
    // that stays below. The double is taken from the same rounded value and divided by 2^32 - 1,
    // which puts it slightly above 1.
    for (std::uint32_t output : {4294967168u, 4294967295u})
    {
        EXPECT_EQ(RandomEngine::ToFloat(output), 1.0f);
        EXPECT_EQ(RandomEngine::ToSignedFloat(output), 1.0f);
        EXPECT_EQ(RandomEngine::ToDouble(output), 4294967296.0 / 4294967295.0);
    }
    EXPECT_LT(RandomEngine::ToFloat(4294967167u), 1.0f);
    for (std::uint32_t output : {0u, 1u, 2147483648u, 4294967295u})
    {
        EXPECT_TRUE(RandomEngine::IsBelow(1.0, output));
        EXPECT_FALSE(RandomEngine::IsBelow(0.0, output));
    }

    // Two engines with one seed run in step. Each conversion must use exactly one output, or all
    // the comparisons after it would be off.
    RandomEngine engine(8), copy(8);
    EXPECT_EQ(engine.NextFloat(), RandomEngine::ToFloat(copy.NextUInt32()));
    EXPECT_EQ(engine.NextSignedFloat(), RandomEngine::ToSignedFloat(copy.NextUInt32()));
    EXPECT_EQ(engine.NextDouble(), RandomEngine::ToDouble(copy.NextUInt32()));
    EXPECT_EQ(engine.NextBool(), (copy.NextUInt32() & 1) != 0);
    EXPECT_EQ(engine.NextBernoulli(0.25f), RandomEngine::IsBelow(0.25, copy.NextUInt32()));
}

TEST(RandomFloatAtTest, RepeatsPerIndexAndMatchesAFreshEngine)
{
    const RandomKey key(1, 2, 3, 4);
    // The index serves as the stream number, and the result is the first float of that stream.
    // 4000000000 does not fit a signed 32-bit integer.
    for (std::uint32_t index : {0u, 1u, 4000000000u})
    {
        RandomEngine engine(key, index);
        EXPECT_EQ(RandomFloatAt(key, index), engine.NextFloat());
        EXPECT_EQ(RandomFloatAt(key, index), RandomFloatAt(key, index));
    }
    EXPECT_NE(RandomFloatAt(key, 0), RandomFloatAt(key, 1));
}

// Hands out scripted outputs and counts them.
struct ScriptedEngine
{
    std::vector<std::uint32_t> outputs;
    std::size_t drawn = 0;

    // at() throws once the script is used up, so a distribution that draws too often fails the
    // test and doesn't read past the end.
    std::uint32_t NextUInt32() { return outputs.at(drawn++); }
};

TEST(UniformIntDistributionTest, RejectsOnlyOutputsAboveTheLimit)
{
    struct Case
    {
        std::uint32_t n;
        std::vector<std::uint32_t> outputs;
        std::uint32_t expected;
        // Outputs used, rejected ones included.
        std::size_t drawn;
    };
    // Outputs are reduced modulo n, and those past the last full multiple of n are drawn again to
    // keep the results even. For n = 10, 2^32 leaves 6, so 4294967290 and above are rejected and
    // 4294967289 gives 9. For 2^31 nothing is left over and the largest output is accepted. n = 0
    // gives 0 without drawing, n = 1 still draws once.
    const Case cases[] = {
        {0, {7}, 0, 0},
        {1, {4294967295u}, 0, 1},
        {3, {4294967295u, 4294967294u}, 4294967294u % 3, 2},
        {3, {10}, 1, 1},
        {2147483648u, {4294967295u}, 2147483647u, 1},
        {10, {4294967295u, 4294967290u, 4294967289u}, 9, 3},
    };
    for (const Case& c : cases)
    {
        ScriptedEngine engine{c.outputs};
        UniformIntDistributionT<ScriptedEngine> distribution(&engine, c.n);
        EXPECT_EQ(distribution.Next(), c.expected) << "n " << c.n;
        EXPECT_EQ(engine.drawn, c.drawn) << "n " << c.n;
    }

    RandomEngine engine(3);
    UniformIntDistribution distribution(&engine, 6);
    for (int i = 0; i < 1000; ++i)
        ASSERT_LT(distribution.Next(), 6u);
}

TEST(UniformFloatDistributionTest, StaysWithinItsBounds)
{
    struct Case
    {
        float minValue, maxValue;
    };
    // Includes equal bounds, neighbouring floats with nothing between them, and widths that are
    // not exact in float, where minimum plus scaled output could round past the maximum.
    const Case cases[] = {{0.0f, 1.0f}, {2.5f, 2.5f},       {-3.7f, 1e-3f},
                          {0.1f, 0.7f}, {1.0f, 1.0000001f}, {-1e30f, 1e30f}};
    for (const Case& c : cases)
    {
        // Output 0 must give the minimum exactly. The next two round up to 2^32 as floats and
        // press against the maximum, and the last lies in the middle.
        ScriptedEngine engine{{0u, 4294967295u, 4294967168u, 2147483648u}};
        UniformFloatDistributionT<ScriptedEngine> distribution(&engine, c.minValue, c.maxValue);
        EXPECT_EQ(distribution.Next(), c.minValue);
        for (int i = 0; i < 3; ++i)
        {
            const float value = distribution.Next();
            EXPECT_GE(value, c.minValue);
            EXPECT_LE(value, c.maxValue);
        }
    }

    // Bounds 0 and 1 keep the scale 2^-32, so the largest outputs give 1 exactly.
    ScriptedEngine engine{{4294967295u, 1u}};
    UniformFloatDistributionT<ScriptedEngine> unit(&engine, 0.0f, 1.0f);
    EXPECT_EQ(unit.Next(), 1.0f);
    EXPECT_EQ(unit.Next(), 0x1p-32f);
}

TEST(UniformFloatDistributionTest, RefusesBoundsOutOfOrderOrNotANumber)
{
    // Has to exist before the constructors run, as it records the assertions that they fail.
    Testing::AssertionCapture assertions;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RandomEngine engine(1);
    // A comparison with NaN is false, so the single condition maxValue >= minValue refuses NaN on
    // either side. Turned round into a test for maxValue < minValue, it would let NaN through.
    const std::pair<float, float> bounds[] = {{1.0f, 0.0f}, {nan, 1.0f}, {0.0f, nan}};
    for (const auto& [minValue, maxValue] : bounds)
    {
        try
        {
            UniformFloatDistribution distribution(&engine, minValue, maxValue);
            ADD_FAILURE() << "no exception for " << minValue << ", " << maxValue;
        }
        catch (const std::logic_error& error)
        {
            EXPECT_STREQ(error.what(), "maxValue >= minValue");
        }
    }
    ASSERT_EQ(assertions.GetCount(), 3);
    const auto failures = assertions.GetFailures();
    // Stops the test before failures[0] is read from an empty list.
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures[0].function, "Talvor::UniformFloatDistribution::UniformFloatDistribution");
    EXPECT_TRUE(assertions.HasFailure("maxValue >= minValue"));
}

} // namespace
} // namespace Talvor
