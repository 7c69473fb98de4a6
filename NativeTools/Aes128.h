// AES-128 block cipher (FIPS-197) in two forms: a portable byte-oriented one, and one on the processor's AES
// instructions. Both expand a 16-byte key into the same 11 round keys and encrypt to the same bytes.
// The hardware functions may be called only when HasAesInstructions() is true.
#pragma once

#include <cstdint>

namespace Talvor
{

constexpr int AesBlockBytes = 16;
constexpr int AesRoundKeyCount = 11;

// The 11 round keys of one AES-128 key schedule; aligned for the hardware form.
struct alignas(16) AesRoundKeys
{
    std::uint8_t bytes[AesRoundKeyCount * AesBlockBytes];

    friend bool operator==(const AesRoundKeys&, const AesRoundKeys&) = default;
};

void AesExpandKeySoftware(const std::uint8_t key[AesBlockBytes], AesRoundKeys& roundKeys);
void AesEncryptBlockSoftware(const AesRoundKeys& roundKeys, const std::uint8_t in[AesBlockBytes],
                             std::uint8_t out[AesBlockBytes]);
// The inverse cipher on the same (encryption) key schedule.
void AesDecryptBlockSoftware(const AesRoundKeys& roundKeys, const std::uint8_t in[AesBlockBytes],
                             std::uint8_t out[AesBlockBytes]);

// Precondition: HasAesInstructions(); in and out may be the same block.
void AesExpandKeyHardware(const std::uint8_t key[AesBlockBytes], AesRoundKeys& roundKeys);
void AesEncryptBlockHardware(const AesRoundKeys& roundKeys, const std::uint8_t in[AesBlockBytes],
                             std::uint8_t out[AesBlockBytes]);

// Whether the processor offers the AES instructions (CPUID leaf 1, ECX bit 25).
bool HasAesInstructions();

} // namespace Talvor
