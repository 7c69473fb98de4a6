// Reproducible random numbers: a counter-based generator that encrypts (block, stream) counter blocks with
// AES-128 under a key made from a seed, and hands out the four 32-bit words of each block in turn.
// Every form (hardware, software, dispatching) gives the same sequence on every machine. Objects hold no
// resources: a copy continues the same sequence independently. No locks: one object per thread at a time.
#pragma once

#include "NativeTools/Aes128.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Talvor
{

using RandomKeyBlock = std::array<std::uint8_t, AesBlockBytes>;

// The upper half of the seed XOR its lower half; only these 16 bits of a seed reach the key.
std::uint16_t FoldSeed(std::int32_t seed);

// The 16-byte key block: the library's tag, keyByte, zeros, keyWord1, keyWord2 and the folded seed (little-endian).
RandomKeyBlock MakeRandomKeyBlock(std::uint8_t keyByte, std::uint16_t keyWord1, std::uint16_t keyWord2,
                                  std::uint16_t foldedSeed);

// An expanded key block and the folded seed it was made from.
class RandomKey
{
public:
    RandomKey(std::uint8_t keyByte, std::uint16_t keyWord1, std::uint16_t keyWord2, std::int32_t seed);

    std::uint16_t GetSeed() const { return seed_; }
    const AesRoundKeys& GetRoundKeys() const { return roundKeys_; }

private:
    AesRoundKeys roundKeys_;
    std::uint16_t seed_;
};

// The AES forms the generators are built on: always software, always the processor's instructions (callers
// must know that the processor has them), or chosen per call by UsesAesInstructions().
struct SoftwareAes
{
    static void ExpandKey(const std::uint8_t key[AesBlockBytes], AesRoundKeys& roundKeys);
    static void Encrypt(const AesRoundKeys& roundKeys, const std::uint8_t in[AesBlockBytes],
                        std::uint8_t out[AesBlockBytes]);
};

struct HardwareAes
{
    static void ExpandKey(const std::uint8_t key[AesBlockBytes], AesRoundKeys& roundKeys);
    static void Encrypt(const AesRoundKeys& roundKeys, const std::uint8_t in[AesBlockBytes],
                        std::uint8_t out[AesBlockBytes]);
};

struct DispatchingAes
{
    static void ExpandKey(const std::uint8_t key[AesBlockBytes], AesRoundKeys& roundKeys);
    static void Encrypt(const AesRoundKeys& roundKeys, const std::uint8_t in[AesBlockBytes],
                        std::uint8_t out[AesBlockBytes]);
};

// The AES-instruction flag, set once when the library is loaded.
bool UsesAesInstructions();

template <class Aes>
class RandomEngineT;

// Encrypts one counter block per request: bytes 0-7 the block number, 8-15 the stream, both little-endian.
template <class Aes>
class CounterBlockGeneratorT
{
public:
    CounterBlockGeneratorT(const AesRoundKeys& roundKeys, std::uint64_t stream)
        : roundKeys_(roundKeys), block_(0), stream_(stream)
    {
    }
    CounterBlockGeneratorT(const RandomKeyBlock& keyBlock, std::uint64_t stream) : block_(0), stream_(stream)
    {
        Aes::ExpandKey(keyBlock.data(), roundKeys_);
    }

    // Restarts at block 0 of the stream.
    void SetStream(std::uint64_t stream)
    {
        block_ = 0;
        stream_ = stream;
    }

    // The next encrypted block; the block number advances modulo 2^64 without touching the stream.
    void NextBlock(std::uint8_t out[AesBlockBytes]) requires(!std::is_same_v<Aes, DispatchingAes>) { EncryptNext(out); }

    // Word 0 of the next encrypted block; the other three words are dropped.
    std::uint32_t NextUInt32()
    {
        std::uint8_t block[AesBlockBytes];
        EncryptNext(block);
        return ReadWord(block);
    }

    const AesRoundKeys& GetRoundKeys() const { return roundKeys_; }

private:
    template <class>
    friend class RandomEngineT;

    // Word w of a block is bytes 4w to 4w + 3, little-endian.
    static std::uint32_t ReadWord(const std::uint8_t* bytes)
    {
        return std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
               (std::uint32_t(bytes[3]) << 24);
    }

    // Encrypts the counter into out and advances the block number.
    void EncryptNext(std::uint8_t out[AesBlockBytes])
    {
        std::uint8_t counter[AesBlockBytes];
        for (int i = 0; i < 8; ++i)
        {
            counter[i] = static_cast<std::uint8_t>(block_ >> (8 * i));
            counter[8 + i] = static_cast<std::uint8_t>(stream_ >> (8 * i));
        }
        Aes::Encrypt(roundKeys_, counter, out);
        ++block_;
    }

    AesRoundKeys roundKeys_;
    std::uint64_t block_;
    std::uint64_t stream_;
};

template <class Aes>
class RandomEngineT
{
public:
    using result_type = std::uint32_t;

    // The engine of RandomKey(0, 0, 0, seed) on stream 0.
    explicit RandomEngineT(std::int32_t seed) : RandomEngineT(RandomKey(0, 0, 0, seed)) {}
    explicit RandomEngineT(const RandomKey& key, std::uint32_t stream = 0) : generator_(key.GetRoundKeys(), stream) {}
    RandomEngineT(const AesRoundKeys& roundKeys, std::uint64_t stream) : generator_(roundKeys, stream) {}
    // The block is expanded first.
    RandomEngineT(const RandomKeyBlock& keyBlock, std::uint64_t stream) : generator_(keyBlock, stream) {}

    // Block 0 of the stream comes next; what was left in the buffer is dropped.
    void SetStream(std::uint64_t stream)
    {
        generator_.SetStream(stream);
        index_ = 4;
    }

    std::uint32_t NextUInt32()
    {
        if (index_ == 4)
            Refill();
        return buffer_[index_++];
    }
    std::uint32_t operator()() { return NextUInt32(); }
    static constexpr std::uint32_t min() { return 0; }
    static constexpr std::uint32_t max() { return 0xffffffffu; }

    // The next whole encrypted block; the word buffer is left as it is.
    void NextBlock(std::uint8_t out[AesBlockBytes]) requires(!std::is_same_v<Aes, DispatchingAes>)
    {
        generator_.EncryptNext(out);
    }

    AesRoundKeys GetRoundKeys() const { return generator_.GetRoundKeys(); }

    bool NextBool() { return (NextUInt32() & 1u) != 0; }
    float NextFloat() { return ToFloat(NextUInt32()); }
    float NextSignedFloat() { return ToSignedFloat(NextUInt32()); }
    double NextDouble() { return ToDouble(NextUInt32()); }
    // p 1 is always true, p 0 always false.
    bool NextBernoulli(double p) { return IsBelow(p, NextUInt32()); }
    bool NextBernoulli(float p) { return IsBelow(static_cast<double>(p), NextUInt32()); }

    // The conversions of one output behind the draws above.
    // [0, 1]: outputs from 4294967168 up round to 2^32 in single precision and give 1.
    static constexpr float ToFloat(std::uint32_t output) { return static_cast<float>(output) * 0x1p-32f; }
    // [-1, 1].
    static constexpr float ToSignedFloat(std::uint32_t output) { return static_cast<float>(output) * 0x1p-31f - 1.0f; }
    static constexpr double ToDouble(std::uint32_t output)
    {
        return static_cast<double>(static_cast<float>(output)) / 4294967295.0;
    }
    static constexpr bool IsBelow(double p, std::uint32_t output)
    {
        return p > static_cast<double>(output) / BernoulliDivisor;
    }

private:
    // The next double above 4294967295, so that p 1 is true even for the largest output.
    static constexpr double BernoulliDivisor = 4294967295.0 + 0x1p-21;

    void Refill()
    {
        std::uint8_t block[AesBlockBytes];
        generator_.EncryptNext(block);
        for (int i = 0; i < 4; ++i)
            buffer_[i] = CounterBlockGeneratorT<Aes>::ReadWord(block + 4 * i);
        index_ = 0;
    }

    std::uint32_t buffer_[4] = {};
    int index_ = 4;
    CounterBlockGeneratorT<Aes> generator_;
};

using CounterBlockGenerator = CounterBlockGeneratorT<DispatchingAes>;
using HardwareCounterBlockGenerator = CounterBlockGeneratorT<HardwareAes>;
using SoftwareCounterBlockGenerator = CounterBlockGeneratorT<SoftwareAes>;
using RandomEngine = RandomEngineT<DispatchingAes>;
using HardwareRandomEngine = RandomEngineT<HardwareAes>;
using SoftwareRandomEngine = RandomEngineT<SoftwareAes>;

extern template class CounterBlockGeneratorT<DispatchingAes>;
extern template class CounterBlockGeneratorT<HardwareAes>;
extern template class CounterBlockGeneratorT<SoftwareAes>;
extern template class RandomEngineT<DispatchingAes>;
extern template class RandomEngineT<HardwareAes>;
extern template class RandomEngineT<SoftwareAes>;

// The first output of stream 'index' on the key, times 2^-32: a repeatable number per index.
float RandomFloatAt(const RandomKey& key, std::uint32_t index);

// Integers in [0, n) without modulo bias; n 0 gives 0 without drawing. The engine must outlive the distribution.
template <class Engine>
class UniformIntDistributionT
{
public:
    UniformIntDistributionT(Engine* engine, std::uint32_t n) : engine_(engine), n_(n), limit_(0)
    {
        if (n_ != 0)
        {
            const std::uint32_t rest = 0xffffffffu % n_;
            limit_ = rest == n_ - 1 ? 0xffffffffu : 0xfffffffeu - rest;
        }
    }

    std::uint32_t Next()
    {
        if (n_ == 0)
            return 0;
        std::uint32_t value;
        do
            value = engine_->NextUInt32();
        while (value > limit_);
        return value % n_;
    }

private:
    Engine* engine_;
    std::uint32_t n_;
    std::uint32_t limit_;
};

// Throws std::logic_error "maxValue >= minValue" (a failed check) unless maxValue >= minValue.
void CheckUniformFloatBounds(float minValue, float maxValue);

// Floats in [minValue, maxValue]; the scale is narrowed until the largest output stays within maxValue.
// The engine must outlive the distribution.
template <class Engine>
class UniformFloatDistributionT
{
public:
    UniformFloatDistributionT(Engine* engine, float minValue, float maxValue) : engine_(engine), min_(minValue)
    {
        CheckUniformFloatBounds(minValue, maxValue);
        scale_ = (maxValue - minValue) * 0x1p-32f;
        while (scale_ * 4294967296.0f + minValue > maxValue)
            scale_ = std::nextafterf(scale_, 0.0f);
    }

    float Next() { return static_cast<float>(engine_->NextUInt32()) * scale_ + min_; }

private:
    Engine* engine_;
    float min_;
    float scale_;
};

using UniformIntDistribution = UniformIntDistributionT<RandomEngine>;
using UniformFloatDistribution = UniformFloatDistributionT<RandomEngine>;

} // namespace Talvor
