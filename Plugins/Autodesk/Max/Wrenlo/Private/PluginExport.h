#pragma once
// Marks a function that the host finds in the plug-in module by its plain name.

#if defined(_WIN32)
#define TALVOR_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define TALVOR_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif
