// The number readers against the C runtime's strtoll and strtod on the same text.
#include "NativeTools/StringTools.h"
#include "Testing/Fuzz/FuzzCheck.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The runtime reads up to the first NUL, as the readers must.
    const char* terminated = text.c_str();
    char* end = nullptr;

    // strtoll sets errno on overflow but never clears it, so an old ERANGE would be taken for a
    // new one.
    errno = 0;
    const long long integer = std::strtoll(terminated, &end, 10);
    const bool integerRead = end != terminated;
    const bool integerInRange = errno != ERANGE;

    // The 7 is a marker: a reader that fails must leave its target as it was.
    std::int64_t value64 = 7;
    TALVOR_FUZZ_CHECK(Talvor::StringToInt64(text, value64) == (integerRead && integerInRange));
    TALVOR_FUZZ_CHECK(value64 == (integerRead && integerInRange ? integer : 7));

    // 3000000000 fits the 64-bit reader but not this one.
    const bool intFits = integerRead && integerInRange && integer >= std::numeric_limits<int>::min() &&
                         integer <= std::numeric_limits<int>::max();
    int value = 7;
    TALVOR_FUZZ_CHECK(Talvor::StringToInt(text, value) == intFits);
    TALVOR_FUZZ_CHECK(value == (intFits ? static_cast<int>(integer) : 7));
    try
    {
        TALVOR_FUZZ_CHECK(Talvor::StringToInt(text) == value);
        // A failed read that returned 7 would pass the line above, so success is checked
        // separately.
        TALVOR_FUZZ_CHECK(intFits);
    }
    catch (const std::out_of_range&)
    {
        TALVOR_FUZZ_CHECK(integerRead && !intFits);
    }
    catch (const std::invalid_argument&)
    {
        TALVOR_FUZZ_CHECK(!integerRead);
    }

    // Cleared again, because a number of 30 digits overflows strtoll and is still a good double.
    errno = 0;
    const double real = std::strtod(terminated, &end);
    const bool realOk = end != terminated && errno != ERANGE;
    double valueDouble = 7;
    TALVOR_FUZZ_CHECK(Talvor::StringToDouble(text, valueDouble) == realOk);
    // Comparing bytes tells -0.0 from 0.0; NaNs may differ in their bits, so two of them count as
    // equal.
    if (realOk)
        TALVOR_FUZZ_CHECK(std::memcmp(&valueDouble, &real, sizeof real) == 0 ||
                          (std::isnan(real) && std::isnan(valueDouble)));
    else
        TALVOR_FUZZ_CHECK(valueDouble == 7);
    return 0;
}
