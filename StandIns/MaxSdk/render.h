#pragma once
// Stands in for the host's render-global context (what a render shares with every shading call: the time
// and the camera transforms) and its render elements (extra outputs of a render).

#include "matrix3.h"
#include "maxtypes.h"

class IRenderElement
{
public:
    virtual ~IRenderElement() = default;
};

class IRenderElementMgr
{
public:
    virtual ~IRenderElementMgr() = default;
    virtual int NumRenderElements() = 0;
    // Null outside 0 .. NumRenderElements() - 1.
    virtual IRenderElement* GetRenderElement(int index) = 0;
};

class RenderGlobalContext
{
public:
    virtual ~RenderGlobalContext() = default;
    TimeValue time = 0;
    // From world space to camera space, and back.
    Matrix3 worldToCam;
    Matrix3 camToWorld;
    // Null when the render has no render elements.
    virtual IRenderElementMgr* GetRenderElementMgr() { return nullptr; }
};
