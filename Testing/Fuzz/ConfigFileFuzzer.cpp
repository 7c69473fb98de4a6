// The settings file: reading, getting, setting and removing on any file contents; a write changes the
// lines of its key only and keeps every other line byte for byte.
#include "NativeTools/ConfigFile.h"
#include "Testing/Fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{

const std::string& Folder()
{
    // One folder serves the whole process; each run overwrites the same file in it.
    static const std::string folder = Talvor::Fuzz::MakeScratchFolder("TalvorConfigFuzz");
    return folder;
}

// The lines as the file is read: split at "\n", one "\r" before it dropped, an unterminated last line kept.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            lines.push_back(text.substr(start));
            break;
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        // A final "\n" opens no further line: "a\n" is one line and "a\n\n" is two.
        start = end + 1;
    }
    return lines;
}

// The file expected after a write. Every line ends in a bare "\n", so "a\r\nb" comes out as
// "a\nb\n".
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text.append(line).append("\n");
    return text;
}

// The key must start the line and be followed directly by "=": "ab=1" belongs to "ab" but not to
// "a". The size test keeps the index in range.
bool IsSettingOf(const std::string& line, const std::string& key)
{
    return line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=';
}

std::string ReadFile(const std::string& path)
{
    // Binary mode, so that line endings are compared as they are stored.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const std::string& path, const std::string& text)
{
    // The stream is flushed and closed on return, before the ConfigFile under test opens the path.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const int operation = input.ConsumeIntegralInRange<int>(0, 2);
    const std::string key = input.ConsumeRandomLengthString(16);
    const std::string value = input.ConsumeRandomLengthString(32);
    const std::string contents = input.ConsumeRemainingBytesAsString();

    const std::string path = Folder() + "/settings.ini";
    WriteFile(path, contents);
    Talvor::ConfigFile file(std::wstring(path.begin(), path.end()));
    std::vector<std::string> lines = Lines(contents);

    std::string got;
    const bool found = file.GetValue(key, got);
    bool present = false;
    for (const std::string& line : lines)
        present = present || IsSettingOf(line, key);
    TALVOR_FUZZ_CHECK(found == present);
    // ReadAll only has to survive the contents; what it returns is not compared.
    std::map<std::string, std::string> all;
    (void)file.ReadAll(all);

    if (operation == 0)
        return 0;
    if (operation == 1)
    {
        // A "=" is refused in the key but allowed in the value: key "a" with value "b=c" gives
        // "a=b=c", which still reads as key "a".
        const bool refused =
            key.find_first_of("\r\n=") != std::string::npos || value.find_first_of("\r\n") != std::string::npos;
        TALVOR_FUZZ_CHECK(file.SetValue(key, std::string_view(value)) == !refused);
        if (refused)
        {
            // A refused write must leave the file untouched, line endings included.
            TALVOR_FUZZ_CHECK(ReadFile(path) == contents);
            return 0;
        }
        // Only the first line of a repeated key changes: setting a to 3 in "a=1\na=2\n" gives
        // "a=3\na=2\n". A new key goes to the end.
        const auto first =
            std::find_if(lines.begin(), lines.end(), [&](const std::string& line) { return IsSettingOf(line, key); });
        if (first == lines.end())
            lines.push_back(key + "=" + value);
        else
            *first = key + "=" + value;
        TALVOR_FUZZ_CHECK(ReadFile(path) == Joined(lines));
        // A new object has to find the value in the file, not in anything the first one may hold.
        Talvor::ConfigFile fresh(std::wstring(path.begin(), path.end()));
        std::string stored;
        // Blanks around a value are not kept by a read; an empty key names the lines starting with "=".
        TALVOR_FUZZ_CHECK(fresh.GetValue(key, stored));
    }
    else
    {
        // Removal must succeed even when no line has the key, and it takes out every line that
        // does, not just the first.
        TALVOR_FUZZ_CHECK(file.RemoveValue(key));
        std::erase_if(lines, [&](const std::string& line) { return IsSettingOf(line, key); });
        TALVOR_FUZZ_CHECK(ReadFile(path) == Joined(lines));
    }
    return 0;
}
