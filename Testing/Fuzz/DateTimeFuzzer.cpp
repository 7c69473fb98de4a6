// Date-time parsing and formatting: what parses holds fields in their ranges and survives formatting and
// parsing again; conversions through seconds, shifts and differences agree with each other.
#include "NativeTools/DateTime.h"
#include "NativeTools/TextConversions.h"
#include "Testing/Fuzz/FuzzCheck.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace
{

constexpr std::array<std::string_view, 4> ParseFormats{"", "%d/%m/%Y %H:%M", "%Y%m%dT%H%M%SZ", "%%%Y.%m.%d"};
constexpr std::array<std::wstring_view, 4> PrintFormats{L"%Y-%m-%d %H:%M:%S", L"%a %d %B %Y", L"%c", L"%j %U %%"};

bool FieldsInRange(const Talvor::DateTime& value)
{
    return Talvor::IsInRange(value.year, 0, 8099) && Talvor::IsInRange(value.month, 0, 11) &&
           Talvor::IsInRange(value.day, 1, 31) && Talvor::IsInRange(value.hour, 0, 23) &&
           Talvor::IsInRange(value.minute, 0, 59) && Talvor::IsInRange(value.second, 0, 61) &&
           Talvor::IsInRange(value.weekDay, 0, 6) && Talvor::IsInRange(value.yearDay, 0, 365);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Talvor::DateTime;
    FuzzedDataProvider input(data, size);
    const auto parseFormat = ParseFormats[input.ConsumeIntegralInRange<std::size_t>(0, ParseFormats.size() - 1)];
    const auto printFormat = PrintFormats[input.ConsumeIntegralInRange<std::size_t>(0, PrintFormats.size() - 1)];
    const auto seconds = input.ConsumeIntegral<std::int64_t>();
    const auto isUtc = input.ConsumeIntegralInRange<int>(0, 1);
    const auto minutes = input.ConsumeIntegral<int>();
    const std::string text = input.ConsumeRandomLengthString(64);
    const std::wstring freeFormat = Talvor::Utf8ToUtf16(input.ConsumeRemainingBytesAsString());

    DateTime parsed;
    if (parsed.Parse(text, parseFormat))
    {
        TALVOR_FUZZ_CHECK(FieldsInRange(parsed) && parsed.isUtc == 0);
        const std::string printed = Talvor::WideToAnsi(parsed.Format(L"%Y-%m-%d %H:%M:%S"));
        DateTime again;
        TALVOR_FUZZ_CHECK(again.Parse(printed, ""));
        TALVOR_FUZZ_CHECK(again == parsed);
    }
    else
    {
        TALVOR_FUZZ_CHECK(parsed.IsEmpty());
    }
    TALVOR_FUZZ_CHECK(DateTime(text, parseFormat) == parsed);

    const DateTime moment(seconds, isUtc);
    if (!moment.IsEmpty())
    {
        TALVOR_FUZZ_CHECK(FieldsInRange(moment));
        // A local wall-clock time can name two moments when the clocks go back; a UTC one names one.
        if (isUtc == 1)
            TALVOR_FUZZ_CHECK(moment.ToTimeT() == seconds && moment.ToLocal().ToUtc() == moment);
        TALVOR_FUZZ_CHECK(!moment.Format(printFormat).empty());
        try
        {
            const DateTime shifted = moment.AddMinutes(minutes);
            TALVOR_FUZZ_CHECK(shifted - moment == static_cast<std::int64_t>(minutes) * 60);
        }
        catch (const std::invalid_argument&)
        {
        }
    }
    // Any format: a text of at most 127 characters, or none.
    TALVOR_FUZZ_CHECK(moment.Format(freeFormat).size() <= 127);
    TALVOR_FUZZ_CHECK(parsed.Format(freeFormat).size() <= 127);
    return 0;
}
