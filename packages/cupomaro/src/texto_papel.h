#pragma once

#include <QString>

namespace cupomaro {

// The text as it may go on paper: printable ASCII only. Unicode spaces become a space, accents
// go, the few symbols receipts meet are spelt out and anything else becomes "?". No code page is
// ever selected, so only ASCII prints the same on every printer; control characters would be
// taken as commands. "\n" is kept (the builders split at it).
QString textoParaPapel(const QString& texto);

}  // namespace cupomaro
