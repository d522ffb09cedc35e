#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Lumo
{
// Every byte of a pack file is stored XOR-ed with a key byte chosen by its absolute offset in the
// file, the key table being derived from the pass phrase. The same call scrambles and descrambles,
// any byte can be read on its own, and seeking costs nothing.
class PakScrambler
{
public:
    static constexpr size_t KeySize = 1024; // a power of two: the offset is masked, not divided

    explicit PakScrambler(const std::string& passPhrase);

    // Copies count bytes that stand at the given absolute offset of the pack, XOR-ed with the key.
    void Apply(uint8_t* dest, const uint8_t* src, size_t count, uint64_t offset) const;
    uint8_t ApplyByte(uint8_t byte, uint64_t offset) const
    {
        return static_cast<uint8_t>(byte ^ mKey[offset & (KeySize - 1)]);
    }

private:
    // The key repeated by one word past its end, so that any 8 bytes from any index are contiguous.
    uint8_t mKey[KeySize + 8];
};

// FNV-1a of the bytes: it seeds the key table and stamps packed files by their content.
uint64_t PakHash(const void* bytes, size_t count);

// The pass phrase that packs are scrambled with: the environment variable "LUMO_PAK_PASSPHRASE"
// when it is set, else the built-in default that the game's packs are made with.
std::string PakPassPhrase();
const char* DefaultPakPassPhrase();

// The fixed parts of the pack format.
constexpr uint32_t PakMagic = 0xBAC04AC0u;
constexpr uint32_t PakVersion = 0;
constexpr uint8_t PakFlagEnd = 0x80;
} // namespace Lumo
