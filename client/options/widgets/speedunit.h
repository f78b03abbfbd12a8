#pragma once

class OptionsWindowLink;

// The unit speeds are shown in, bytes or bits per second, as the options dialog and the graph
// menu choose it: the setting SpeedFormat, the graph's "Max:" caption and the uploads
// screen's speed box with its caption.
namespace SpeedUnit {

// The box's number is converted only when its caption names the other unit, so choosing the
// unit in force again changes nothing; its caption then names the new unit.
void apply(OptionsWindowLink &window, bool bits);

} // namespace SpeedUnit
