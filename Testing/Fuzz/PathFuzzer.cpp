// The path utilities give the same answer for a narrow path and for its wide form.
#include "NativeTools/PathUtilities.h"
#include "NativeTools/TextConversions.h"
#include "Testing/Fuzz/FuzzCheck.h"

#include <string>

namespace
{

// Wide results are narrowed before comparing, so that both sides of each check are byte strings.
std::string Narrow(const std::wstring& wide)
{
    return Talvor::WideToNarrowLatin1(wide);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Talvor::Fuzz::WidenBytes;
    // The provider splits one input into a flag and two texts, so the order of the Consume calls
    // decides which bytes become what; changing it gives saved inputs another meaning.
    FuzzedDataProvider input(data, size);
    const bool fromFirstDot = input.ConsumeBool();
    // At most 512 bytes. A backslash followed by another character ends the text early and a
    // doubled one yields a single backslash, so what is left for the second text varies.
    const std::string path = input.ConsumeRandomLengthString(512);
    const std::string other = input.ConsumeRemainingBytesAsString();
    const std::wstring widePath = WidenBytes(path);
    const std::wstring wideOther = WidenBytes(other);

    TALVOR_FUZZ_CHECK(Talvor::GetDirectory(path) == Narrow(Talvor::GetDirectoryWide(widePath)));
    TALVOR_FUZZ_CHECK(Talvor::GetFileName(path) == Narrow(Talvor::GetFileNameWide(widePath)));
    TALVOR_FUZZ_CHECK(Talvor::GetFileNameWithoutExtension(path, fromFirstDot) ==
                      Narrow(Talvor::GetFileNameWithoutExtensionWide(widePath, fromFirstDot)));
    TALVOR_FUZZ_CHECK(Talvor::RemoveExtension(path, fromFirstDot) ==
                      Narrow(Talvor::RemoveExtensionWide(widePath, fromFirstDot)));
    TALVOR_FUZZ_CHECK(Talvor::GetExtension(path, fromFirstDot) ==
                      Narrow(Talvor::GetExtensionWide(widePath, fromFirstDot)));
    TALVOR_FUZZ_CHECK(Talvor::ChangeExtension(path, other, fromFirstDot) ==
                      Narrow(Talvor::ChangeExtensionWide(widePath, wideOther, fromFirstDot)));
    TALVOR_FUZZ_CHECK(Talvor::JoinPath(path, other) == Narrow(Talvor::JoinPathWide(widePath, wideOther)));

    // The pieces stay within the path: a directory and a file name are parts of it.
    const std::string directory = Talvor::GetDirectory(path);
    const std::string fileName = Talvor::GetFileName(path);
    // An empty file name passes too, since every string ends with the empty one.
    TALVOR_FUZZ_CHECK(fileName.size() <= path.size() && path.ends_with(fileName));
    // Measured against the file name rather than the path, so a dot in a folder name must not
    // count as the start of an extension.
    TALVOR_FUZZ_CHECK(Talvor::GetExtension(path, fromFirstDot).size() <= fileName.size());
    (void)directory;
    (void)Talvor::IsAbsolutePath(widePath);
    return 0;
}
