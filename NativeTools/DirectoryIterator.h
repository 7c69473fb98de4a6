// Iteration over the entries of one directory, in the order the system lists them, without the entries for
// the directory itself and its parent. A missing directory, or a path that names a file, gives an empty
// iteration; system errors while opening or advancing throw std::filesystem::filesystem_error.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace Talvor
{

// One entry of a directory.
class DirectoryEntry
{
public:
    virtual ~DirectoryEntry() = default;
    // The iterated directory's path joined with the entry's name.
    virtual std::wstring GetPath() const = 0;
    // True when the entry is a directory, following symbolic links; false for an entry that no longer
    // exists. Other errors throw std::filesystem::filesystem_error "directory_entry::status".
    virtual bool IsDirectory() const = 0;
};

// Copies share one position. Use from one thread at a time.
class DirectoryIterator
{
public:
    // Positioned on the first entry of the directory at path, or at the end. Throws
    // std::filesystem::filesystem_error "directory_iterator::directory_iterator" when the system refuses to
    // open an existing directory.
    explicit DirectoryIterator(std::wstring_view path);

    // The current entry, null at the end. The pointer stays the same object while the iteration advances.
    const DirectoryEntry* Current() const;

    // Advances to the next entry; at the end it does nothing. Throws std::filesystem::filesystem_error
    // "directory_iterator::operator++" on a system error.
    DirectoryIterator& Next();

    class Implementation;

private:
    std::shared_ptr<Implementation> implementation_;
};

} // namespace Talvor
