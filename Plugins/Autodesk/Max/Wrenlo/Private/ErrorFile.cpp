#include "Plugins/Autodesk/Max/Wrenlo/Private/ErrorFile.h"

#include "NativeTools/Environment.h"
#include "NativeTools/FileTools.h"
#include "NativeTools/PathUtilities.h"
#include "NativeTools/Platform/FileSystem.h"
#include "NativeTools/TextConversions.h"

#include <QtCore/QRandomGenerator>

#include <iostream>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

std::wstring MakeTempFileName()
{
    const std::wstring folder = GetTempDirectory();
    // A clash with an existing file (planted or not) only draws another name.
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const std::uint64_t number = QRandomGenerator::system()->generate64();
        const std::wstring path = JoinPathWide(folder, L"tempfile_" + std::to_wstring(number) + L".txt");
        if (Platform::CreateOwnerOnlyFile(path))
            return path;
    }
    return {};
}

std::wstring ReadAndDeleteTextFile(const std::wstring& path)
{
    if (!FileExists(path))
    {
        std::cerr << "Unable to open file: " << Utf16ToUtf8(path) << '\n';
        return {};
    }
    // Read as the host wrote it, in the code page: a byte that does not belong there becomes U+FFFD and takes
    // nothing after it along.
    std::wstring text = AnsiToWide(ReadFileContents(std::wstring_view(path)));
    if (!Platform::RemoveFileAt(path))
        std::cerr << "Error deleting file: " << Utf16ToUtf8(path) << '\n';
    return text;
}

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
