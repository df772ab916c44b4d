/*
 * Gives the state of a grid card its technical name, its Portuguese label and its badge colour.
 * The three lookups are switches with one case per enumerator and no default, and a value outside
 * the enumeration falls past them to a neutral result instead of failing.
 */
#pragma once

#include <QString>

// What a card of the grid shows about its table, tab or walk-in.
enum class EnumStatusMesaComanda : int { livre = 1, ocupada = 2, aberta = 3, emFechamento = 4, bloqueada = 5, atendimentoAvulso = 6 };

namespace EnumStatusMesaComandaHelper {
// Hands out pointers to string literals, which live as long as the program, so callers need not
// copy or free them. toString builds on these names.
inline const char* nome(EnumStatusMesaComanda s)
{
    switch (s) {
    case EnumStatusMesaComanda::livre: return "livre";
    case EnumStatusMesaComanda::ocupada: return "ocupada";
    case EnumStatusMesaComanda::aberta: return "aberta";
    case EnumStatusMesaComanda::emFechamento: return "emFechamento";
    case EnumStatusMesaComanda::bloqueada: return "bloqueada";
    case EnumStatusMesaComanda::atendimentoAvulso: return "atendimentoAvulso";
    }
    return "";
}
inline QString descricao(EnumStatusMesaComanda s)
{
    switch (s) {
    case EnumStatusMesaComanda::livre: return QStringLiteral("Livre");
    case EnumStatusMesaComanda::ocupada: return QStringLiteral("Ocupada");
    case EnumStatusMesaComanda::aberta: return QStringLiteral("Aberta");
    case EnumStatusMesaComanda::emFechamento: return QStringLiteral("Em Fechamento");
    case EnumStatusMesaComanda::bloqueada: return QStringLiteral("Bloqueada");
    case EnumStatusMesaComanda::atendimentoAvulso: return QStringLiteral("Avulso");
    }
    return {};
}
// The badge colour, ARGB.
inline quint32 cor(EnumStatusMesaComanda s)
{
    // The top byte is the alpha: 0xFF1BA42B is fully opaque with red 1B, green A4 and blue 2B. The
    // 0 after the switch has alpha 00, so it paints nothing.
    switch (s) {
    case EnumStatusMesaComanda::livre: return 0xFF1BA42B;
    case EnumStatusMesaComanda::ocupada: return 0xFFE82A04;
    case EnumStatusMesaComanda::aberta: return 0xFF0085FF;
    case EnumStatusMesaComanda::emFechamento: return 0xFF8F23D6;
    case EnumStatusMesaComanda::bloqueada: return 0xFF565656;
    case EnumStatusMesaComanda::atendimentoAvulso: return 0xFFFF7A00;
    }
    return 0;
}
// For ocupada this gives "EnumStatusMesaComanda.ocupada"; fromLatin1 suffices because the names
// are plain ASCII.
inline QString toString(EnumStatusMesaComanda s)
{
    return QStringLiteral("EnumStatusMesaComanda.") + QString::fromLatin1(nome(s));
}
}  // namespace EnumStatusMesaComandaHelper
