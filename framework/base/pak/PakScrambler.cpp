/*
 * Builds a 1024-byte key table from a pass phrase and XORs pack bytes with it by their absolute
 * offset in the file. The pass phrase comes from an environment setting or a built-in default.
 * PakHash seeds the table in the constructor, and Apply or ApplyByte then use it read-only.
 */
#include "framework/base/pak/PakScrambler.h"

#include <cstdlib>
#include <cstring>

namespace Lumo
{
uint64_t PakHash(const void* bytes, size_t count)
{
    const unsigned char* at = static_cast<const unsigned char*>(bytes);
    // This starts from the 64-bit FNV offset basis. Each byte is XOR-ed in and then multiplied by
    // the FNV prime, so an empty input returns the basis unchanged.
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < count; ++i)
    {
        hash ^= at[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

PakScrambler::PakScrambler(const std::string& passPhrase)
{
    // The phrase's hash seeds a xorshift64* stream that fills the key table.
    uint64_t state = PakHash(passPhrase.data(), passPhrase.size());
    // The xorshift steps map zero to zero, so a zero hash is replaced by a fixed nonzero seed.
    if (state == 0)
        state = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < KeySize; ++i)
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        // Only the top byte of the multiplied state becomes a key byte.
        mKey[i] = static_cast<uint8_t>((state * 2685821657736338717ull) >> 56);
    }
    // Copying the first 8 key bytes past the end lets an 8-byte read at index 1020 take key bytes
    // 1020..1023 and then 0..3 without a wrap check.
    std::memcpy(mKey + KeySize, mKey, 8);
}

void PakScrambler::Apply(uint8_t* dest, const uint8_t* src, size_t count, uint64_t offset) const
{
    // For example, offset 1030 starts at key index 6 (1030 & 1023). The index then advances with
    // the data and wraps the same way, so results match byte-by-byte calls.
    size_t index = static_cast<size_t>(offset & (KeySize - 1));
    // Word by word: the copy runs near memory speed, so packed reads keep up with loose ones.
    while (count >= 8)
    {
        uint64_t data;
        uint64_t key;
        std::memcpy(&data, src, 8);
        std::memcpy(&key, mKey + index, 8);
        data ^= key;
        std::memcpy(dest, &data, 8);
        src += 8;
        dest += 8;
        count -= 8;
        index = (index + 8) & (KeySize - 1);
    }
    while (count > 0)
    {
        *dest++ = static_cast<uint8_t>(*src++ ^ mKey[index]);
        index = (index + 1) & (KeySize - 1);
        --count;
    }
}

const char* DefaultPakPassPhrase()
{
    return "Lumo pack phrase 01";
}

std::string PakPassPhrase()
{
    const char* setting = std::getenv("LUMO_PAK_PASSPHRASE");
    // An empty variable counts as unset.
    if (setting != nullptr && setting[0] != '\0')
        return setting;
    return DefaultPakPassPhrase();
}
} // namespace Lumo
