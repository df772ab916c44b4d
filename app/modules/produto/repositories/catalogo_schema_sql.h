#pragma once

#include <QString>

// Conditions the catalogue triggers share.
namespace catalogo_sql {

// No row says the centralised base is active: the local rules apply.
inline QString baseLocal() { return QStringLiteral("NOT EXISTS (SELECT 1 FROM base_centralizada WHERE base_centralizada.ativada = 1)"); }
// The centralised-base row exists and is not active: the iFood queue is fed.
inline QString baseInativa() { return QStringLiteral("EXISTS (SELECT 1 FROM base_centralizada WHERE base_centralizada.ativada = 0)"); }

}  // namespace catalogo_sql
