/*
 * Maps a synchronisation status to its text, colour, icon name and identifier. The functions share
 * no state and depend on their argument alone. Text, colour and icon treat the two synchronising
 * members alike; only nome keeps them apart. When a member is added, look at each switch by hand,
 * since getColor and icone would take it silently through default.
 */
#pragma once

#include <QColor>
#include <QString>

// The synchronisation's live status, in declaration order.
enum class EnumStatusCloud { sincronizado, erro, desabilitado, sincronizandoEnviandoDados, sincronizandoBaixandoDados };

namespace StatusCloud {
inline QString descricao(EnumStatusCloud s)
{
    switch (s) {
    case EnumStatusCloud::sincronizado: return QStringLiteral("Sincronizado");
    case EnumStatusCloud::erro: return QStringLiteral("Erro na sincronização");
    case EnumStatusCloud::desabilitado: return QStringLiteral("Sincronização desabilitada");
    case EnumStatusCloud::sincronizandoEnviandoDados:
    case EnumStatusCloud::sincronizandoBaixandoDados: return QStringLiteral("Sincronizando");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; the
    // result is then a null QString.
    return {};
}
// Shade 600 of the standard red, grey and green palettes.
inline QColor getColor(EnumStatusCloud s)
{
    switch (s) {
    case EnumStatusCloud::erro: return QColor(0xE5, 0x39, 0x35);
    case EnumStatusCloud::desabilitado: return QColor(0x75, 0x75, 0x75);
    // Green serves the finished state and both transfers, so the colour alone doesn't tell them
    // apart.
    default: return QColor(0x43, 0xA0, 0x47);
    }
}
// The icon name of the standard set; both synchronising members share one.
inline QString icone(EnumStatusCloud s)
{
    switch (s) {
    case EnumStatusCloud::sincronizado: return QStringLiteral("cloud_done");
    case EnumStatusCloud::erro: return QStringLiteral("cloud_off");
    case EnumStatusCloud::desabilitado: return QStringLiteral("cloud_queue");
    default: return QStringLiteral("cloud_sync");
    }
}
inline QString nome(EnumStatusCloud s)
{
    switch (s) {
    case EnumStatusCloud::sincronizado: return QStringLiteral("sincronizado");
    case EnumStatusCloud::erro: return QStringLiteral("erro");
    case EnumStatusCloud::desabilitado: return QStringLiteral("desabilitado");
    case EnumStatusCloud::sincronizandoEnviandoDados: return QStringLiteral("sincronizandoEnviandoDados");
    case EnumStatusCloud::sincronizandoBaixandoDados: return QStringLiteral("sincronizandoBaixandoDados");
    }
    return {};
}
}  // namespace StatusCloud
