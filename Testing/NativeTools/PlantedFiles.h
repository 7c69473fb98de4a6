// Test support: what another user or process can leave where a program expects its own file.
#pragma once

#include <filesystem>

namespace Talvor::Testing
{

// Makes a FIFO at the path; false when the system refuses.
bool MakeFifo(const std::filesystem::path& path);

// Hands the file over to another user (no link is followed); false when this process may not (it is not
// run by the administrator), and the test then has nothing to check.
bool GiveToAnotherUser(const std::filesystem::path& path);

} // namespace Talvor::Testing
