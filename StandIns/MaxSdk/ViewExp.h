#pragma once
// Stands in for the host's view of one viewport: its graphics window, its world-to-view transform and
// projection, and the ray under a window point. The stand-in has one viewport, set up and inspected
// through MaxSdkControl; views look along their -z axis.

#include "HostTypes.h"
#include "gfx.h"
#include "matrix3.h"
#include "ray.h"

class ViewExp
{
public:
    ViewExp(const ViewExp&) = delete;
    ViewExp& operator=(const ViewExp&) = delete;

    GraphicsWindow* getGW() { return &window_; }
    // World to view.
    void GetAffineTM(Matrix3& tm) const;
    BOOL IsPerspView() const;
    // The world ray through the window point (pixels, origin at the top left): from the eye in a
    // perspective view, from the window's plane along the view direction otherwise; a unit direction.
    Ray MapScreenToWorldRay(float x, float y) const;

private:
    friend class ViewportAccess;
    ViewExp() : window_(*this) {}

    GraphicsWindow window_;
};
