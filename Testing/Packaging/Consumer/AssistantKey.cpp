// Seals a user key with the installed assistant core and opens it again, in the folder given as the
// argument, as a plug-in of another team would keep its key.

#include "Plugins/Wrenlo/Private/UserKeyProtection.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    const std::wstring keyFile =
        Talvor::Plugins::Wrenlo::UserKeyFilePath(std::wstring(folder.begin(), folder.end()) + L"/Consumer.ini");
    const std::string sealed = Talvor::Plugins::Wrenlo::ProtectUserKey(L"consumer-key", keyFile);
    std::wstring opened;
    const bool ok = Talvor::Plugins::Wrenlo::IsProtectedUserKey(sealed) &&
                    Talvor::Plugins::Wrenlo::UnprotectUserKey(sealed, keyFile, opened) && opened == L"consumer-key";
    std::cout << (ok ? "sealed and opened" : "lost the key") << '\n';
    return ok ? 0 : 1;
}
