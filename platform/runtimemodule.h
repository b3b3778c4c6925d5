#pragma once

#include <QString>
#include <QtGlobal>

// The program's own modules, loaded at run time so that the libraries each brings are loaded only
// once what it does is first needed: the playback engine (FFmpeg, after the window's first
// paint) and the printing (Qt's print support and the system's printing, at the first
// print). The program and a module share nothing but a header of plain and Qt types.
namespace RuntimeModule {

// The entry point named symbol of the module called name ("sumiro-ffmpeg", without the system's
// prefix and suffix), with every symbol of the module bound now, on the calling thread. Null when
// it cannot be loaded or has no such entry point; error then says why. A module once loaded stays
// for the life of the process.
QFunctionPointer Load(const QString &name, const char *symbol, QString &error);

} // namespace RuntimeModule
