#pragma once

/** The windows the display maps now, asked on a connection of its own. A request the framework still
    keeps in its output buffer has not reached the display: a window it hid without sending that on
    still counts. Needs a display. */
namespace ScreenWindows
{

/** The number of the root window's children that are viewable now. */
int countViewableTopLevelWindows();

} // namespace ScreenWindows
