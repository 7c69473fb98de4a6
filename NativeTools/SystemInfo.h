// Questions about the machine: the last system error as text, the network adapter's physical address, the
// processor count and identification registers. Failures give false (or the empty text); outputs are then
// left as they were.
#pragma once

#include "NativeTools/Platform/NetworkAdapters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Talvor
{

// "{message} (0x{code in lower-case hex})" for the calling thread's last system error; empty when the system
// has no message for it.
std::string GetLastErrorText();

// The physical address of the Ethernet adapter with the smallest interface index (the first listed on a tie),
// else of the first wireless adapter; the 8 address bytes as stored, the first byte lowest. False when none.
bool GetMacAddress(std::uint64_t& out);
// The same choice over a given adapter list.
bool SelectMacAddress(const std::vector<Platform::NetworkAdapter>& adapters, std::uint64_t& out);

// The number of logical processors.
std::uint32_t GetProcessorCount();

struct CpuIdRegisters
{
    std::uint32_t signature;   // EAX of leaf 1: stepping, model, family
    std::uint32_t featuresEcx; // ECX of leaf 1
    std::uint32_t featuresEdx; // EDX of leaf 1
};

// The registers of identification leaf 1; false when the processor does not offer that leaf.
bool GetCpuId(CpuIdRegisters& out);

} // namespace Talvor
