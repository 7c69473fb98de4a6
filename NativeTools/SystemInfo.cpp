/*
 * Fetches raw facts from the platform layer and shapes them into the forms the header describes.
 * Outputs are assigned only after the last check has passed, which is what keeps them unchanged on
 * failure.
 */
#include "NativeTools/SystemInfo.h"

#include "NativeTools/Platform/Processor.h"
#include "NativeTools/Platform/SystemError.h"

#include <fmt/format.h>

#include <cstring>

namespace Talvor
{

std::string GetLastErrorText()
{
    // Read before anything else, since later calls could replace the thread's last error.
    const int code = Platform::GetLastSystemError();
    const std::string message = Platform::GetSystemErrorMessage(code);
    if (message.empty())
        return {};
    return fmt::format("{} (0x{:x})", message, static_cast<unsigned int>(code));
}

bool SelectMacAddress(const std::vector<Platform::NetworkAdapter>& adapters, std::uint64_t& out)
{
    // The strict comparison below keeps the earlier adapter when two indices are equal.
    const Platform::NetworkAdapter* chosen = nullptr;
    for (const auto& adapter : adapters)
        if (adapter.type == Platform::NetworkAdapterType::Ethernet &&
            (!chosen || adapter.interfaceIndex < chosen->interfaceIndex))
            chosen = &adapter;
    if (!chosen)
        for (const auto& adapter : adapters)
            if (adapter.type == Platform::NetworkAdapterType::Wireless)
            {
                chosen = &adapter;
                break;
            }
    if (!chosen)
        return false;
    std::uint64_t value = 0;
    // Byte 7 goes in first and byte 0 last: 01 02 followed by six zeros gives 0x0201.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | chosen->physicalAddress[i];
    out = value;
    return true;
}

bool GetMacAddress(std::uint64_t& out)
{
    std::vector<Platform::NetworkAdapter> adapters;
    return Platform::ListNetworkAdapters(adapters) && SelectMacAddress(adapters, out);
}

std::uint32_t GetProcessorCount()
{
    return Platform::GetLogicalProcessorCount();
}

bool GetCpuId(CpuIdRegisters& out)
{
    Platform::CpuIdRegisterSet leaf0, leaf1;
    // Leaf 0 returns the highest supported leaf in EAX, so leaf 1 is queried only when that is at
    // least 1.
    if (!Platform::QueryCpuId(0, leaf0) || leaf0.eax < 1 || !Platform::QueryCpuId(1, leaf1))
        return false;
    out = {leaf1.eax, leaf1.ecx, leaf1.edx};
    return true;
}

} // namespace Talvor
