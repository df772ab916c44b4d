#pragma once

#include <QString>

// The serial that identifies this machine: the system's machine id on Linux, the product UUID
// on Windows. Empty when none can be read.
namespace MachineSerial {
QString read();
}
