#pragma once

#include <QIcon>

// The close button's glyph, drawn in code: a normal and a disabled image.
QIcon CloseGlyph();
