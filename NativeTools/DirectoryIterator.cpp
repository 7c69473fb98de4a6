#include "NativeTools/DirectoryIterator.h"

#include "NativeTools/Platform/FileSystem.h"

#include <filesystem>
#include <system_error>

namespace Talvor
{
namespace fs = std::filesystem;

namespace
{

// Errors that mean the entry is gone, or its path no longer leads anywhere.
bool IsMissingEntryError(const std::error_code& error)
{
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
           error == std::errc::filename_too_long;
}

} // namespace

// One entry as the enumeration produced it, with the status it cached.
class DirectoryEntryImpl : public DirectoryEntry
{
public:
    std::wstring GetPath() const override { return Platform::FromFileSystemPath(entry_.path()); }

    bool IsDirectory() const override
    {
        std::error_code error;
        const fs::file_status status = entry_.status(error);
        if (error)
        {
            if (IsMissingEntryError(error))
                return false;
            throw fs::filesystem_error("directory_entry::status", entry_.path(), error);
        }
        return fs::is_directory(status);
    }

protected:
    fs::directory_entry entry_;
};

class DirectoryIterator::Implementation : public DirectoryEntryImpl
{
public:
    // Copies the iterator's entry into the entry part; false at the end, which stays for good.
    bool TakeCurrent()
    {
        if (iterator_ == fs::directory_iterator())
            atEnd_ = true;
        else
            entry_ = *iterator_;
        return !atEnd_;
    }

    fs::path directory_;
    fs::directory_iterator iterator_;
    // Copies of an iterator share this object; the one that passes the end releases it, the others see this.
    bool atEnd_ = false;
};

DirectoryIterator::DirectoryIterator(std::wstring_view path) : implementation_(std::make_shared<Implementation>())
{
    if (Platform::QueryPathKind(path) == Platform::PathKind::Directory)
    {
        implementation_->directory_ = Platform::ToFileSystemPath(path);
        std::error_code error;
        implementation_->iterator_ = fs::directory_iterator(implementation_->directory_, error);
        if (error)
            throw fs::filesystem_error("directory_iterator::directory_iterator", implementation_->directory_, error);
    }
    if (!implementation_->TakeCurrent())
        implementation_.reset();
}

const DirectoryEntry* DirectoryIterator::Current() const
{
    return implementation_ && !implementation_->atEnd_ ? implementation_.get() : nullptr;
}

DirectoryIterator& DirectoryIterator::Next()
{
    if (!implementation_)
        return *this;
    if (!implementation_->atEnd_)
    {
        std::error_code error;
        implementation_->iterator_.increment(error);
        if (error)
            throw fs::filesystem_error("directory_iterator::operator++", implementation_->directory_, error);
    }
    if (!implementation_->TakeCurrent())
        implementation_.reset();
    return *this;
}

} // namespace Talvor
