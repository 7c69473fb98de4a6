/*
 * Encrypts and decrypts single 16-byte blocks with AES-128, in plain byte arithmetic and, on x86,
 * also with the processor's AES instructions. A key is first expanded into an AesRoundKeys, which
 * the block functions then only read; both forms lay the schedule out alike, so either one's
 * schedule serves the other. Decryption exists in software alone and walks the encryption schedule
 * backwards. The tables are compile-time constants and no call leaves state behind. On other
 * processors the hardware functions forward to the software ones and HasAesInstructions answers
 * false.
 */
#include "NativeTools/Aes128.h"

#include "NativeTools/Platform/Processor.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#include <wmmintrin.h>
// Left undefined on other processors, where the #if tests below read the unknown name as 0.
#define TALVOR_HAS_AES_INTRINSICS 1
#endif

namespace Talvor
{
namespace
{

// Indexed by the byte to replace. It has to stay a permutation of 0 to 255, because InverseSBox is
// derived by inverting it.
constexpr std::uint8_t SBox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76, 0xca, 0x82, 0xc9,
    0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0, 0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f,
    0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15, 0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07,
    0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75, 0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3,
    0x29, 0xe3, 0x2f, 0x84, 0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58,
    0xcf, 0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8, 0x51, 0xa3,
    0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2, 0xcd, 0x0c, 0x13, 0xec, 0x5f,
    0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73, 0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88,
    0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb, 0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac,
    0x62, 0x91, 0x95, 0xe4, 0x79, 0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a,
    0xae, 0x08, 0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a, 0x70,
    0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e, 0xe1, 0xf8, 0x98, 0x11,
    0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf, 0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42,
    0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16};

// Entry r - 1 goes into round key r. Each is XTime of the one before, so 0x80 is followed by 0x1b
// and then 0x36. AesExpandKeyHardware repeats these values as literals, and the two must agree.
constexpr std::uint8_t RoundConstants[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};

struct InverseSBoxTable
{
    std::uint8_t values[256] = {};

    constexpr InverseSBoxTable()
    {
        // Stores each index at the place of its image: SBox[0] is 0x63, so values[0x63] becomes 0.
        // As no image occurs twice, all 256 entries get written.
        for (int i = 0; i < 256; ++i)
            values[SBox[i]] = static_cast<std::uint8_t>(i);
    }
};
constexpr InverseSBoxTable InverseSBox;

// Doubles x in GF(2^8): when the shift pushes out the top bit, 0x1b is xored in to reduce the
// result. 0x57 gives 0xae; 0xae gives 0x5c ^ 0x1b = 0x47.
constexpr std::uint8_t XTime(std::uint8_t x)
{
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0x00));
}

// Multiplication in GF(2^8); only used by the inverse column mix.
constexpr std::uint8_t Multiply(std::uint8_t x, std::uint8_t y)
{
    std::uint8_t result = 0;
    // Shift and add, with xor as the addition. For y = 9 (binary 1001) the result is x ^ 8x; y = 0
    // skips the loop and gives 0.
    while (y)
    {
        if (y & 1)
            result ^= x;
        x = XTime(x);
        y >>= 1;
    }
    return result;
}

// The state is kept as 16 bytes in input order: column c is bytes 4c to 4c+3.
void AddRoundKey(std::uint8_t state[16], const std::uint8_t* roundKey)
{
    for (int i = 0; i < 16; ++i)
        state[i] ^= roundKey[i];
}

// Does both steps in one pass, which is possible because the substitution treats each byte alone.
// Row r moves left by r columns: output byte 1 (column 0, row 1) comes from input byte 5.
void SubBytesShiftRows(std::uint8_t state[16])
{
    // A separate buffer is needed: writing in place would overwrite bytes that later columns still
    // read.
    std::uint8_t shifted[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            shifted[4 * column + row] = SBox[state[4 * ((column + row) % 4) + row]];
    std::memcpy(state, shifted, 16);
}

// Exact inverse of SubBytesShiftRows: here input byte 1 goes back to output byte 5.
void InverseShiftRowsSubBytes(std::uint8_t state[16])
{
    std::uint8_t shifted[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            shifted[4 * ((column + row) % 4) + row] = InverseSBox.values[state[4 * column + row]];
    std::memcpy(state, shifted, 16);
}

// Multiplies each column by the matrix with rows rotated from 2, 3, 1, 1, using only doublings.
// For s[0], a0 ^ all leaves a1 ^ a2 ^ a3, and XTime(a0 ^ a1) adds 2a0 ^ 2a1, which makes 2a0 ^ 3a1
// ^ a2 ^ a3.
void MixColumns(std::uint8_t state[16])
{
    for (int column = 0; column < 4; ++column)
    {
        std::uint8_t* s = state + 4 * column;
        // Copied first because s[0] is overwritten before the last row needs a0.
        const std::uint8_t a0 = s[0], a1 = s[1], a2 = s[2], a3 = s[3];
        const std::uint8_t all = a0 ^ a1 ^ a2 ^ a3;
        s[0] = static_cast<std::uint8_t>(a0 ^ all ^ XTime(a0 ^ a1));
        s[1] = static_cast<std::uint8_t>(a1 ^ all ^ XTime(a1 ^ a2));
        s[2] = static_cast<std::uint8_t>(a2 ^ all ^ XTime(a2 ^ a3));
        s[3] = static_cast<std::uint8_t>(a3 ^ all ^ XTime(a3 ^ a0));
    }
}

// Undoes MixColumns with the inverse matrix. A quick check on the coefficients: 14 ^ 11 ^ 13 ^ 9
// is 1, so a column of four equal bytes stays unchanged, as it does in MixColumns.
void InverseMixColumns(std::uint8_t state[16])
{
    for (int column = 0; column < 4; ++column)
    {
        std::uint8_t* s = state + 4 * column;
        const std::uint8_t a0 = s[0], a1 = s[1], a2 = s[2], a3 = s[3];
        s[0] = Multiply(a0, 14) ^ Multiply(a1, 11) ^ Multiply(a2, 13) ^ Multiply(a3, 9);
        s[1] = Multiply(a0, 9) ^ Multiply(a1, 14) ^ Multiply(a2, 11) ^ Multiply(a3, 13);
        s[2] = Multiply(a0, 13) ^ Multiply(a1, 9) ^ Multiply(a2, 14) ^ Multiply(a3, 11);
        s[3] = Multiply(a0, 11) ^ Multiply(a1, 13) ^ Multiply(a2, 9) ^ Multiply(a3, 14);
    }
}

#if TALVOR_HAS_AES_INTRINSICS

// One step of the key schedule: 'assist' is aeskeygenassist of the previous round key.
__attribute__((target("aes,sse2"))) __m128i ExpandKeyStep(__m128i key, __m128i assist)
{
    // The rotated, substituted last word, with the round constant mixed in, sits in the top lane
    // of assist; 0xff copies it to all four lanes.
    assist = _mm_shuffle_epi32(assist, 0xff);
    // Three shift-and-xor steps turn words w0, w1, w2, w3 into the running xors w0, w0^w1,
    // w0^w1^w2, w0^w1^w2^w3. This is the chain that the software loop builds word by word.
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    key = _mm_xor_si128(key, _mm_slli_si128(key, 4));
    return _mm_xor_si128(key, assist);
}

#endif

} // namespace

// Builds 44 four-byte words. The first four are the key itself, and each later word is the one
// four places back xored with its predecessor, which is transformed first at every fourth word.
void AesExpandKeySoftware(const std::uint8_t key[AesBlockBytes], AesRoundKeys& roundKeys)
{
    std::uint8_t* words = roundKeys.bytes;
    std::memcpy(words, key, 16);
    for (int i = 4; i < 4 * AesRoundKeyCount; ++i)
    {
        std::uint8_t temp[4];
        std::memcpy(temp, words + 4 * (i - 1), 4);
        if (i % 4 == 0)
        {
            // Saved because temp[0] is overwritten before the rotation puts it last. The constant
            // index runs from 0 at i = 4 to 9 at i = 40.
            const std::uint8_t first = temp[0];
            temp[0] = static_cast<std::uint8_t>(SBox[temp[1]] ^ RoundConstants[i / 4 - 1]);
            temp[1] = SBox[temp[2]];
            temp[2] = SBox[temp[3]];
            temp[3] = SBox[first];
        }
        for (int b = 0; b < 4; ++b)
            words[4 * i + b] = static_cast<std::uint8_t>(words[4 * (i - 4) + b] ^ temp[b]);
    }
}

void AesEncryptBlockSoftware(const AesRoundKeys& roundKeys, const std::uint8_t in[AesBlockBytes],
                             std::uint8_t out[AesBlockBytes])
{
    std::uint8_t state[16];
    // Working on a copy lets in and out be the same block.
    std::memcpy(state, in, 16);
    AddRoundKey(state, roundKeys.bytes);
    for (int round = 1; round < AesRoundKeyCount - 1; ++round)
    {
        SubBytesShiftRows(state);
        MixColumns(state);
        AddRoundKey(state, roundKeys.bytes + 16 * round);
    }
    // The tenth round has no column mix; AesDecryptBlockSoftware relies on this by starting
    // without an inverse mix.
    SubBytesShiftRows(state);
    AddRoundKey(state, roundKeys.bytes + 16 * (AesRoundKeyCount - 1));
    std::memcpy(out, state, 16);
}

void AesDecryptBlockSoftware(const AesRoundKeys& roundKeys, const std::uint8_t in[AesBlockBytes],
                             std::uint8_t out[AesBlockBytes])
{
    std::uint8_t state[16];
    std::memcpy(state, in, 16);
    AddRoundKey(state, roundKeys.bytes + 16 * (AesRoundKeyCount - 1));
    for (int round = AesRoundKeyCount - 2; round > 0; --round)
    {
        InverseShiftRowsSubBytes(state);
        // The key is removed before the column mix is undone, so the encryption round keys fit as
        // they are. Swapping the two steps would need round keys that had gone through
        // InverseMixColumns themselves.
        AddRoundKey(state, roundKeys.bytes + 16 * round);
        InverseMixColumns(state);
    }
    InverseShiftRowsSubBytes(state);
    AddRoundKey(state, roundKeys.bytes);
    std::memcpy(out, state, 16);
}

#if TALVOR_HAS_AES_INTRINSICS

// The target attribute enables the instructions for this function alone, so the rest of the file
// needs no special compiler flags.
__attribute__((target("aes,sse2"))) void AesExpandKeyHardware(const std::uint8_t key[AesBlockBytes],
                                                              AesRoundKeys& roundKeys)
{
    __m128i* out = reinterpret_cast<__m128i*>(roundKeys.bytes);
    __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    // The aligned store relies on the alignas(16) of AesRoundKeys. The key is a plain byte pointer
    // without that promise, hence the unaligned load above.
    _mm_store_si128(out + 0, k);
    // The round constant of aeskeygenassist must be an immediate.
    k = ExpandKeyStep(k, _mm_aeskeygenassist_si128(k, 0x01));
    _mm_store_si128(out + 1, k);
    k = ExpandKeyStep(k, _mm_aeskeygenassist_si128(k, 0x02));
    _mm_store_si128(out + 2, k);
    k = ExpandKeyStep(k, _mm_aeskeygenassist_si128(k, 0x04));
    _mm_store_si128(out + 3, k);
    k = ExpandKeyStep(k, _mm_aeskeygenassist_si128(k, 0x08));
    _mm_store_si128(out + 4, k);
    k = ExpandKeyStep(k, _mm_aeskeygenassist_si128(k, 0x10));
    _mm_store_si128(out + 5, k);
    k = ExpandKeyStep(k, _mm_aeskeygenassist_si128(k, 0x20));
    _mm_store_si128(out + 6, k);
    k = ExpandKeyStep(k, _mm_aeskeygenassist_si128(k, 0x40));
    _mm_store_si128(out + 7, k);
    k = ExpandKeyStep(k, _mm_aeskeygenassist_si128(k, 0x80));
    _mm_store_si128(out + 8, k);
    k = ExpandKeyStep(k, _mm_aeskeygenassist_si128(k, 0x1b));
    _mm_store_si128(out + 9, k);
    k = ExpandKeyStep(k, _mm_aeskeygenassist_si128(k, 0x36));
    _mm_store_si128(out + 10, k);
}

__attribute__((target("aes,sse2"))) void AesEncryptBlockHardware(const AesRoundKeys& roundKeys,
                                                                 const std::uint8_t in[AesBlockBytes],
                                                                 std::uint8_t out[AesBlockBytes])
{
    const __m128i* keys = reinterpret_cast<const __m128i*>(roundKeys.bytes);
    __m128i state = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), _mm_load_si128(keys));
    // Each aesenc does the row shift, substitution, column mix and key xor of one software round;
    // aesenclast leaves out the mix.
    for (int round = 1; round < AesRoundKeyCount - 1; ++round)
        state = _mm_aesenc_si128(state, _mm_load_si128(keys + round));
    state = _mm_aesenclast_si128(state, _mm_load_si128(keys + AesRoundKeyCount - 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), state);
}

bool HasAesInstructions()
{
    // Leaf 0 returns the highest supported leaf in eax, so leaf 1 is asked for only when it
    // exists.
    Platform::CpuIdRegisterSet leaf0;
    if (!Platform::QueryCpuId(0, leaf0) || leaf0.eax == 0)
        return false;
    Platform::CpuIdRegisterSet leaf1;
    return Platform::QueryCpuId(1, leaf1) && (leaf1.ecx & (1u << 25)) != 0;
}

#else

// Without the instructions the hardware form is never chosen; these keep the interface whole.
void AesExpandKeyHardware(const std::uint8_t key[AesBlockBytes], AesRoundKeys& roundKeys)
{
    AesExpandKeySoftware(key, roundKeys);
}

void AesEncryptBlockHardware(const AesRoundKeys& roundKeys, const std::uint8_t in[AesBlockBytes],
                             std::uint8_t out[AesBlockBytes])
{
    AesEncryptBlockSoftware(roundKeys, in, out);
}

bool HasAesInstructions()
{
    return false;
}

#endif

} // namespace Talvor
