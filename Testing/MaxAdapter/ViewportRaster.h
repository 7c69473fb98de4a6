#pragma once
// Test support: a plain raster of what was drawn in the stand-in viewport, so that a person can look at
// the recorded calls. Lines, strips, markers and text are replayed in order with the colours set before
// them, 3D points placed through each call's transform and the viewport's projection.

#include <MaxSdkControl.h>

#include <QtGui/QImage>

#include <string>
#include <vector>

namespace Talvor::Testing
{

// The calls drawn on a dark background of the viewport's size.
QImage RenderGraphicsCalls(const std::vector<GraphicsCall>& calls);

// Writes the image as a PNG file under the name in the folder (made when missing), through a private
// temporary file so that concurrent runs never see half a file. Returns the file's path; throws
// std::runtime_error when it cannot be written.
std::string SavePng(const QImage& image, const std::string& folder, const std::string& name);

} // namespace Talvor::Testing
