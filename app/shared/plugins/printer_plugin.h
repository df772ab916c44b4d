#pragma once

// The printer drivers live in the driver library; the application picks one per connection type
// through PrinterPluginBase (shared/plugins/printer_plugin_base).
#include "imprilo/src/exceptions/printer_exception.h"
#include "imprilo/src/printers/printer_plugin.h"
