#pragma once

#include <QString>

// What the system's printing tells beyond Qt's printer classes, which say neither why there is
// no printer nor that the system refused a job.
namespace PrinterSystem {

// Why no printer can be had, in the system's words.
QString NoPrinterReason();
// Right after a job has been handed to the system on this thread: empty when the system took
// it, else its reason.
QString JobRefusal();

} // namespace PrinterSystem
