/*
 * Translates the scale, parity and stop-bit enums to and from their numeric codes, and gives their
 * display texts. Each namespace keeps a list of its values in declaration order, and getByValue
 * searches that list by codigo, so an unknown number yields nullopt instead of an invalid enum.
 * Parity and stop-bit codes are also what LeituraBalanca passes to the port, so changing one
 * affects both stored settings and the line setup.
 */
#include "pesolino/src/balanca_enums.h"

namespace ModeloBalanca {
// The code is the position in the declaration, toledo 0 to urano 4, so reordering the enum would
// change the meaning of stored codes.
int codigo(EnumModeloBalanca m) { return static_cast<int>(m); }

QString label(EnumModeloBalanca m)
{
    switch (m) {
    case EnumModeloBalanca::toledo: return QStringLiteral("Toledo");
    case EnumModeloBalanca::upx: return QStringLiteral("UPX");
    case EnumModeloBalanca::elgin: return QStringLiteral("Elgin");
    case EnumModeloBalanca::filizola: return QStringLiteral("Filizola");
    case EnumModeloBalanca::urano: return QStringLiteral("Urano");
    }
    // Reached only by a number cast to the enum that names no enumerator; the result is a null
    // QString.
    return {};
}

// For example, 4 gives urano and 5 gives nullopt.
std::optional<EnumModeloBalanca> getByValue(int c)
{
    for (EnumModeloBalanca m : values())
        if (codigo(m) == c) return m;
    return std::nullopt;
}

QString toString(EnumModeloBalanca m)
{
    // Indexed by enum position without a range check: the names must keep the declaration order,
    // and a new enumerator needs its name here.
    static const char* const nomes[] = {"toledo", "upx", "elgin", "filizola", "urano"};
    return QStringLiteral("EnumModeloBalanca.") + QLatin1String(nomes[static_cast<int>(m)]);
}

const std::vector<EnumModeloBalanca>& values()
{
    // getByValue finds only what is listed here, so an enumerator left out could be stored but not
    // read back.
    static const std::vector<EnumModeloBalanca> v{EnumModeloBalanca::toledo, EnumModeloBalanca::upx, EnumModeloBalanca::elgin,
                                                  EnumModeloBalanca::filizola, EnumModeloBalanca::urano};
    return v;
}

// Defined by exclusion, so a newly added model counts as framed unless it is named here.
bool isFramed(EnumModeloBalanca m) { return m != EnumModeloBalanca::urano; }
}  // namespace ModeloBalanca

namespace Parity {
// Declaration positions again: none 0, odd 1, even 2, mark 3, space 4.
int codigo(EnumParity p) { return static_cast<int>(p); }

QString label(EnumParity p)
{
    switch (p) {
    case EnumParity::none: return QStringLiteral("None");
    case EnumParity::odd: return QStringLiteral("Odd");
    case EnumParity::even: return QStringLiteral("Even");
    case EnumParity::mark: return QStringLiteral("Mark");
    case EnumParity::space: return QStringLiteral("Space");
    }
    return {};
}

QString descricao(EnumParity p)
{
    switch (p) {
    case EnumParity::none: return QStringLiteral("Nenhuma verificação de paridade ocorre.");
    case EnumParity::odd:
        return QStringLiteral("Define o bit de paridade de modo que a contagem de bits definida seja um número ímpar.");
    case EnumParity::even:
        return QStringLiteral("Define o bit de paridade de modo que a contagem de bits definida seja um número par.");
    case EnumParity::mark: return QStringLiteral("Deixa o bit de paridade definido como 1.");
    case EnumParity::space: return QStringLiteral("Deixa o bit de paridade definido como 0.");
    }
    return {};
}

std::optional<EnumParity> getByValue(std::optional<int> c)
{
    // An absent code stays absent; it is not the same as code 0, which gives EnumParity::none.
    if (!c) return std::nullopt;
    for (EnumParity p : values())
        if (codigo(p) == *c) return p;
    return std::nullopt;
}

QString toString(EnumParity p)
{
    static const char* const nomes[] = {"none", "odd", "even", "mark", "space"};
    return QStringLiteral("EnumParity.") + QLatin1String(nomes[static_cast<int>(p)]);
}

const std::vector<EnumParity>& values()
{
    static const std::vector<EnumParity> v{EnumParity::none, EnumParity::odd, EnumParity::even, EnumParity::mark, EnumParity::space};
    return v;
}
}  // namespace Parity

namespace StopBits {
// Spelled out because a cast would be wrong here: onePointFive sits at position 2 but has code 3,
// and two sits at position 3 but has code 2.
int codigo(EnumStopBits s)
{
    switch (s) {
    case EnumStopBits::none: return 0;
    case EnumStopBits::one: return 1;
    case EnumStopBits::onePointFive: return 3;
    case EnumStopBits::two: return 2;
    }
    return 0;
}

QString label(EnumStopBits s)
{
    switch (s) {
    case EnumStopBits::none: return QStringLiteral("None");
    case EnumStopBits::one: return QStringLiteral("One");
    case EnumStopBits::onePointFive: return QStringLiteral("OnePointFive");
    case EnumStopBits::two: return QStringLiteral("Two");
    }
    return {};
}

QString descricao(EnumStopBits s)
{
    switch (s) {
    case EnumStopBits::none:
        return QStringLiteral("Os bits de parada não são usados. Este valor não tem o suporte desta propriedade StopBits.");
    case EnumStopBits::one: return QStringLiteral("Um bit de parada é usado.");
    case EnumStopBits::onePointFive: return QStringLiteral("1.5 bits de parada são usados.");
    case EnumStopBits::two: return QStringLiteral("Dois bits de parada são usados.");
    }
    return {};
}

std::optional<EnumStopBits> getByValue(std::optional<int> c)
{
    if (!c) return std::nullopt;
    // Compares codes rather than casting the number: 2 gives two, whereas a cast would give
    // onePointFive.
    for (EnumStopBits s : values())
        if (codigo(s) == *c) return s;
    return std::nullopt;
}

QString toString(EnumStopBits s)
{
    // Indexed by position, not by codigo: two is at position 3 and finds "two", while its code 2
    // would pick "onePointFive".
    static const char* const nomes[] = {"none", "one", "onePointFive", "two"};
    return QStringLiteral("EnumStopBits.") + QLatin1String(nomes[static_cast<int>(s)]);
}

const std::vector<EnumStopBits>& values()
{
    static const std::vector<EnumStopBits> v{EnumStopBits::none, EnumStopBits::one, EnumStopBits::onePointFive, EnumStopBits::two};
    return v;
}

bool suportado(EnumStopBits s)
{
#ifdef _WIN32
    return s != EnumStopBits::none;
#else
    return s == EnumStopBits::one || s == EnumStopBits::two;
#endif
}
}  // namespace StopBits
