#pragma once

#include <QString>

// Started from the desktop menu, the program keeps its clip files in a folder of its own in the
// user's cache folder ($XDG_CACHE_HOME, else ~/.cache), not in the home folder the menu starts it
// in. Makes <cache folder>/<name> when missing, private to the user (0700, as are any missing
// folders above it, as the XDG base directory rules ask), and makes it the current directory.
// On Windows the folder is <local application data>/<name>, where the Start-menu shortcuts start
// the program.
// Returns an empty string, or the line telling why the folder cannot be used.
QString EnterCacheFolder(const QString &name);
