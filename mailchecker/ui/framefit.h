#pragma once

class QWidget;

// The dialogs were laid out for frames whose caption sits on the frame's top line; our style
// sets the caption above the line, which then runs through controls placed near a frame's
// top. Where it does, the frame's controls move down below the line, the frame grows by as
// much, and whatever stands below it (in its page, its tab widget, the window) moves down
// with it.
namespace FrameFit {

// Fits every group box under window; the window grows by what its content grew.
void fitFrames(QWidget *window);

} // namespace FrameFit
