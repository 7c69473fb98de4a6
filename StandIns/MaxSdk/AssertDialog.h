#pragma once
// The host's assertion dialog. The stand-in records each call instead of showing a dialog.

// Shows a failed check; the answer tells whether the user chose to debug (always false here).
bool assert1(int line, const char* file, const char* function, const char* message);
