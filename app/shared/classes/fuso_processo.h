#pragma once

namespace fuso_processo {

// Under glibc, a process without TZ looks at /etc/localtime again on every local-time
// conversion that goes through localtime(): SQLite's datetime('now', 'localtime') in each queue
// trigger did that once per row. ":/etc/localtime" names the same system zone (Qt reads it as
// the default zone too) and is read once. A TZ already set is kept. True when it set TZ.
bool fixarFusoDoSistema();

}  // namespace fuso_processo
