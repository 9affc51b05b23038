// The colours of a programmer's state, alike in the station banner and in
// the gang view's tiles: passed, failed, waiting or idle, busy.
#pragma once

#include <QColor>

namespace morsk {

inline const QColor kPassColour(0, 150, 0);
inline const QColor kFailColour(200, 0, 0);
inline const QColor kWaitColour(120, 120, 120);
inline const QColor kBusyColour(0, 90, 170);

}  // namespace morsk
