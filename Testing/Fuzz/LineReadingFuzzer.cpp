// Line reading: GetLine and ReadLines split a text where a plain reference splits it, narrow and wide.
#include "NativeTools/StringTools.h"
#include "Testing/Fuzz/FuzzCheck.h"

#include <sstream>
#include <string>
#include <vector>

namespace
{

// Lines end in "\n"; one "\r" before it is dropped; an unterminated last line is kept as it stands.
template <typename Text>
std::vector<Text> SplitAtLineFeeds(const Text& text)
{
    std::vector<Text> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t end = text.find('\n', start);
        if (end == Text::npos)
        {
            lines.push_back(text.substr(start));
            break;
        }
        Text line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// GetLine also ends a line at a lone "\r".
std::vector<std::string> SplitAtAnyEnding(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    bool pending = false;
    while (i < text.size())
    {
        const char c = text[i++];
        if (c == '\n' || c == '\r')
        {
            if (c == '\r' && i < text.size() && text[i] == '\n')
                ++i;
            lines.push_back(line);
            line.clear();
            pending = false;
        }
        else
        {
            line.push_back(c);
            pending = true;
        }
    }
    if (pending)
        lines.push_back(line);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> lines{"kept"};
    std::istringstream stream(text);
    Talvor::ReadLines(stream, lines);
    std::vector<std::string> expected{"kept"};
    for (std::string& line : SplitAtLineFeeds(text))
        expected.push_back(std::move(line));
    TALVOR_FUZZ_CHECK(lines == expected);

    const std::wstring wideText = Talvor::Fuzz::WidenBytes(text);
    std::vector<std::wstring> wideLines;
    std::wistringstream wideStream(wideText);
    Talvor::ReadLines(wideStream, wideLines);
    TALVOR_FUZZ_CHECK(wideLines == SplitAtLineFeeds(wideText));

    std::istringstream byLine(text);
    std::vector<std::string> got;
    std::string line;
    while (Talvor::GetLine(byLine, line))
        got.push_back(line);
    TALVOR_FUZZ_CHECK(got == SplitAtAnyEnding(text));
    return 0;
}
