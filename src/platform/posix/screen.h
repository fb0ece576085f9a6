// The screen that this platform layer describes to the filter through
// GetDC(NULL) and GetDeviceCaps.  On Windows the export asks the real screen
// for its resolution; here a program that runs the filter in-process (the
// cssfilter tool's --dpi, the Python module's export) sets it.  It is not
// part of the shared library's interface.
#pragma once

namespace cssfilter::platform {

// The horizontal and vertical pixels per inch the screen reports (96 until
// set).  One setting for the whole process.
void setScreenDpi(int dpi);

}  // namespace cssfilter::platform
