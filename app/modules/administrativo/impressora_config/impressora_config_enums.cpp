/*
 * Maps the paper width and cash drawer enums to and from their stored numbers, display texts and
 * names. The two paper widths are told apart by direct comparison, while the drawer functions read
 * one table, modelos, through modelo() for a single entry and values() for the list. Both
 * getByValue() functions answer nothing for a number that no member has.
 */
#include "modules/administrativo/impressora_config/impressora_config_enums.h"

namespace TamanhoBobinaImpressora {

const std::vector<EnumTamanhoBobinaImpressora>& values()
{
    static const std::vector<EnumTamanhoBobinaImpressora> all{EnumTamanhoBobinaImpressora::bobina58MM,
                                                              EnumTamanhoBobinaImpressora::bobina80MM};
    return all;
}

// The match is on the millimetres themselves: 58 gives bobina58MM, while 57 or no value gives
// nothing.
std::optional<EnumTamanhoBobinaImpressora> getByValue(std::optional<qint64> value)
{
    if (!value) return std::nullopt;
    for (auto t : values())
        if (static_cast<qint64>(t) == *value) return t;
    return std::nullopt;
}

QString descricao(EnumTamanhoBobinaImpressora t)
{
    return t == EnumTamanhoBobinaImpressora::bobina80MM ? QStringLiteral("80MM") : QStringLiteral("58MM");
}

QString toString(EnumTamanhoBobinaImpressora t)
{
    return t == EnumTamanhoBobinaImpressora::bobina80MM ? QStringLiteral("EnumTamanhoBobinaImpressora.bobina80MM")
                                                        : QStringLiteral("EnumTamanhoBobinaImpressora.bobina58MM");
}

}  // namespace TamanhoBobinaImpressora

namespace GavetaDinheiroImpressora {

namespace {
struct Modelo {
    EnumGavetaDinheiroImpressora membro;
    const char* nome;
    const char* descricao;
    const char* comando;
};
// values() follows the order of these rows, and the first one is what modelo() falls back to, so
// personalizado has to stay on top.
const Modelo modelos[] = {
    {EnumGavetaDinheiroImpressora::personalizado, "personalizado", "Personalizado", "0"},
    {EnumGavetaDinheiroImpressora::bematech, "bematech", "Bematech", "27,118,140"},
    {EnumGavetaDinheiroImpressora::daruma, "daruma", "Daruma", "27,112"},
    {EnumGavetaDinheiroImpressora::epson, "epson", "EPSON", "27,112,0,25,250"},
    {EnumGavetaDinheiroImpressora::elgin, "elgin", "Elgin", "0"},
};
const Modelo& modelo(EnumGavetaDinheiroImpressora g)
{
    for (const Modelo& m : modelos)
        if (m.membro == g) return m;
    return modelos[0];
}
}  // namespace

const std::vector<EnumGavetaDinheiroImpressora>& values()
{
    // Built from the table on the first call and kept, so a row added to modelos is listed and
    // found by getByValue() with no further change.
    static const std::vector<EnumGavetaDinheiroImpressora> all = [] {
        std::vector<EnumGavetaDinheiroImpressora> v;
        for (const Modelo& m : modelos) v.push_back(m.membro);
        return v;
    }();
    return all;
}

std::optional<EnumGavetaDinheiroImpressora> getByValue(std::optional<qint64> value)
{
    if (!value) return std::nullopt;
    // 3 gives epson; 5 is no member's number and gives nothing.
    for (auto g : values())
        if (static_cast<qint64>(g) == *value) return g;
    return std::nullopt;
}

QString descricao(EnumGavetaDinheiroImpressora g) { return QString::fromUtf8(modelo(g).descricao); }
QString comandoAbertura(EnumGavetaDinheiroImpressora g) { return QString::fromLatin1(modelo(g).comando); }
QString toString(EnumGavetaDinheiroImpressora g)
{
    return QStringLiteral("EnumGavetaDinheiroImpressora.") + QString::fromLatin1(modelo(g).nome);
}

}  // namespace GavetaDinheiroImpressora
