/*
 * Turns a seed and three key fields into AES round keys and forwards encryption to the software or
 * hardware routines. A RandomKey folds its seed, lays out the key block and expands it once;
 * engines then encrypt counters under the finished round keys. The dispatching form reads one flag
 * per call, and since both routines agree, the choice does not change the numbers.
 */
#include "NativeTools/Random.h"

#include "NativeTools/AssertionHandler.h"

namespace Talvor
{
namespace
{

// The library's tag in every key block; every sequence depends on it.
constexpr std::uint8_t KeyTag[3] = {0x54, 0x6c, 0x76};

// Read by every dispatching call. A dispatching object used before this is initialised takes the
// software form, which gives the same numbers.
const bool AesInstructionsAvailable = HasAesInstructions();

} // namespace

// Different seeds can fold to the same value and, with equal key fields, give the same sequence:
// 0x00010002 gives 0x0001 ^ 0x0002 = 3, as seed 3 does, and -1 gives 0 like seed 0.
std::uint16_t FoldSeed(std::int32_t seed)
{
    const auto bits = static_cast<std::uint32_t>(seed);
    return static_cast<std::uint16_t>((bits >> 16) ^ bits);
}

RandomKeyBlock MakeRandomKeyBlock(std::uint8_t keyByte, std::uint16_t keyWord1, std::uint16_t keyWord2,
                                  std::uint16_t foldedSeed)
{
    // The braces zero the block, which matters for bytes 4 to 7, 14 and 15: nothing below sets
    // them, yet they are part of the key.
    RandomKeyBlock block{};
    block[0] = KeyTag[0];
    block[1] = KeyTag[1];
    block[2] = KeyTag[2];
    block[3] = keyByte;
    block[8] = static_cast<std::uint8_t>(keyWord1);
    block[9] = static_cast<std::uint8_t>(keyWord1 >> 8);
    block[10] = static_cast<std::uint8_t>(keyWord2);
    block[11] = static_cast<std::uint8_t>(keyWord2 >> 8);
    block[12] = static_cast<std::uint8_t>(foldedSeed);
    block[13] = static_cast<std::uint8_t>(foldedSeed >> 8);
    return block;
}

RandomKey::RandomKey(std::uint8_t keyByte, std::uint16_t keyWord1, std::uint16_t keyWord2, std::int32_t seed)
    : seed_(FoldSeed(seed))
{
    const RandomKeyBlock block = MakeRandomKeyBlock(keyByte, keyWord1, keyWord2, seed_);
    DispatchingAes::ExpandKey(block.data(), roundKeys_);
}

void SoftwareAes::ExpandKey(const std::uint8_t key[AesBlockBytes], AesRoundKeys& roundKeys)
{
    AesExpandKeySoftware(key, roundKeys);
}

void SoftwareAes::Encrypt(const AesRoundKeys& roundKeys, const std::uint8_t in[AesBlockBytes],
                          std::uint8_t out[AesBlockBytes])
{
    AesEncryptBlockSoftware(roundKeys, in, out);
}

void HardwareAes::ExpandKey(const std::uint8_t key[AesBlockBytes], AesRoundKeys& roundKeys)
{
    AesExpandKeyHardware(key, roundKeys);
}

void HardwareAes::Encrypt(const AesRoundKeys& roundKeys, const std::uint8_t in[AesBlockBytes],
                          std::uint8_t out[AesBlockBytes])
{
    AesEncryptBlockHardware(roundKeys, in, out);
}

void DispatchingAes::ExpandKey(const std::uint8_t key[AesBlockBytes], AesRoundKeys& roundKeys)
{
    if (AesInstructionsAvailable)
        AesExpandKeyHardware(key, roundKeys);
    else
        AesExpandKeySoftware(key, roundKeys);
}

void DispatchingAes::Encrypt(const AesRoundKeys& roundKeys, const std::uint8_t in[AesBlockBytes],
                             std::uint8_t out[AesBlockBytes])
{
    if (AesInstructionsAvailable)
        AesEncryptBlockHardware(roundKeys, in, out);
    else
        AesEncryptBlockSoftware(roundKeys, in, out);
}

bool UsesAesInstructions()
{
    return AesInstructionsAvailable;
}

// The header declares these six extern, so their code is emitted here; dropping one can leave
// users of that form with unresolved symbols.
template class CounterBlockGeneratorT<DispatchingAes>;
template class CounterBlockGeneratorT<HardwareAes>;
template class CounterBlockGeneratorT<SoftwareAes>;
template class RandomEngineT<DispatchingAes>;
template class RandomEngineT<HardwareAes>;
template class RandomEngineT<SoftwareAes>;

float RandomFloatAt(const RandomKey& key, std::uint32_t index)
{
    // A fresh engine starts at block 0, so the result is word 0 of that block and depends on key
    // and index alone.
    RandomEngine engine(key.GetRoundKeys(), index);
    return RandomEngine::ToFloat(engine.NextUInt32());
}

// Equal finite bounds pass; the scale is then 0 and each draw gives minValue.
void CheckUniformFloatBounds(float minValue, float maxValue)
{
    // Also fails when either bound is not a number.
    if (!(maxValue >= minValue))
        ThrowAssertionFailure(
            "maxValue >= minValue", {},
            Log::SourceLocation(__FILE__, "Talvor::UniformFloatDistribution::UniformFloatDistribution", __LINE__));
}

} // namespace Talvor
