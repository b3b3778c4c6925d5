#pragma once

// The window's font is Tahoma, which Windows has. Where the system has none, Wine's free Tahoma
// (Debian's fonts-wine, outside fontconfig's folders) is registered for this process, so text
// keeps the widths the window was laid out for. Needs the QApplication; only the first call
// does anything.
void ProvideTahoma();
