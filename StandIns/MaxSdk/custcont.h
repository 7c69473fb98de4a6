#pragma once
// Stands in for the host's custom button control, reached through a dialog item's window and released
// after use. The stand-in keeps each item's button settings for tests (MaxSdkControl::ButtonSettings).

#include "WindowsShims.h"

#include <string>

class ICustButton
{
public:
    explicit ICustButton(HWND window) : window_(window) {}
    HWND GetHwnd() const { return window_; }
    // Turns the tooltip on with the text, or off.
    void SetTooltip(bool on, const MCHAR* text);
    // Whether a check button is highlighted while checked (0: not).
    void SetCheckHighlight(BOOL highlight);

private:
    HWND window_;
};

// Null for a null window.
ICustButton* GetICustButton(HWND window);
void ReleaseICustButton(ICustButton* button);
