// Converts a host box through the installed host adapter and prints its centre and size, as a plug-in of
// another team would use the adapter.

#include "Plugins/Autodesk/Max/MaxConversions.h"

#include <box3.h>

#include <iostream>

int main()
{
    const Box3 host(Point3(0.0f, 1.0f, 2.0f), Point3(2.0f, 5.0f, 8.0f));
    const auto box = Talvor::Plugins::Autodesk::Max::FromBox3(host);
    const auto center = box.GetCenter();
    const auto size = box.GetSize();
    std::cout << center[0] << ' ' << center[1] << ' ' << center[2] << " / " << size[0] << ' ' << size[1] << ' '
              << size[2] << '\n';
    return 0;
}
