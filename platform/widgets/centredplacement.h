#pragma once

class QRect;
class QWidget;

// Centres the window's client area in the area. Before the window has a native window, move()
// would place its frame there instead, and the window would show a title bar's height lower.
void placeCentred(QWidget &window, const QRect &area);
