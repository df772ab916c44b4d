/*
 * Holds the printer settings as observables and converts them to and from the stored record.
 * fromDto loads a record over the current values, and toDto builds a new record from them. The
 * readiness check and toString work on the same observables, so both reflect unsaved edits as well
 * as loaded values. A store that never loads a record keeps its starting values and the id made at
 * construction.
 */
#include "modules/administrativo/impressora_config/stores/impressora_config_store.h"

#include "shared/utils/uuid_generator.h"

namespace {
// Null, empty and blank text all count as not filled: "   " trims to nothing and gives false.
bool preenchidoImpressora(const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); }

QString textoImpressora(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
// The optional overloads print an unset value as "null". A text that is set but empty prints as
// nothing after the colon, so the two cases stay distinct in the output.
QString textoImpressora(const std::optional<bool>& v) { return v ? textoImpressora(*v) : QStringLiteral("null"); }
QString textoImpressora(const std::optional<QString>& v) { return v.value_or(QStringLiteral("null")); }
QString textoImpressora(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }
}  // namespace

// This id lasts only until a record is loaded, because fromDto replaces the whole base, id
// included.
ImpressoraConfigStore::ImpressoraConfigStore() { base.id = UuidGenerator::v1(); }

void ImpressoraConfigStore::fromDto(const std::optional<ImpressoraConfigDto>& r)
{
    // Returning here keeps the generated id and the starting values, such as 32 columns.
    if (!r) return;
    action([&] {
        base = r->base;
        tipoComunicacaoImpressora = r->tipoComunicacaoImpressora;
        nomeImpressora = r->nomeImpressora;
        serialImpressora = r->serialImpressora;
        portaComunicacao = r->portaComunicacao;
        ipComunicacao = r->ipComunicacao;
        // A null width is looked up as 0, and whatever the lookup gives replaces the 58 mm
        // starting value, so a loaded record never keeps that default by omission.
        tamanhoBobinaImpressora = TamanhoBobinaImpressora::getByValue(r->tamanhoBobinaImpressora.value_or(0));
        numeroColunas = r->numeroColunas;
        configuracao = r->configuracao;
        aumentarFonteImpressao = r->aumentarFonteImpressao;
        isElginMiniPdv = r->isElginMiniPdv;
        gavetaComandoAbertura = r->gavetaComandoAbertura;
        gavetaModeloImpressora = r->gavetaModeloImpressora;
        impressoraHabilitada = r->impressoraHabilitada;
        // Null and false become the same value here, so a record read with a null flag comes back
        // from toDto with false.
        gavetaDinheiroHabilitado = r->gavetaDinheiroHabilitado.value_or(false);
    });
}

ImpressoraConfigDto ImpressoraConfigStore::toDto() const
{
    ImpressoraConfigDto r;
    r.base = base;
    r.tipoComunicacaoImpressora = tipoComunicacaoImpressora.peek();
    r.nomeImpressora = nomeImpressora.peek();
    r.serialImpressora = serialImpressora.peek();
    r.portaComunicacao = portaComunicacao.peek();
    r.ipComunicacao = ipComunicacao.peek();
    // The enum's own integer is written, the same kind of number fromDto passes to getByValue.
    // With no width selected the field keeps the value a new record starts with.
    if (const auto t = tamanhoBobinaImpressora.peek()) r.tamanhoBobinaImpressora = static_cast<int>(*t);
    r.numeroColunas = numeroColunas.peek();
    r.configuracao = configuracao.peek();
    r.aumentarFonteImpressao = aumentarFonteImpressao.peek();
    r.isElginMiniPdv = isElginMiniPdv.peek();
    r.gavetaComandoAbertura = gavetaComandoAbertura.peek();
    r.gavetaModeloImpressora = gavetaModeloImpressora.peek();
    r.impressoraHabilitada = impressoraHabilitada.peek();
    r.gavetaDinheiroHabilitado = gavetaDinheiroHabilitado.peek();
    return r;
}

bool ImpressoraConfigStore::impressoraProntaParaImprimir() const
{
    // Comparing the optional with true rejects both an unset flag and false; a printer counts as
    // enabled only after an explicit true.
    if (impressoraHabilitada() != true) return false;
    const auto tipo = tipoComunicacaoImpressora();
    if (!tipo) return false;
    // Each type needs only its own address: a network printer with a filled IP is ready even if
    // the port is null, while a USB one with only an IP is not. The serial number takes no part.
    // The SDK type has no address to check, so enabling it is enough.
    switch (*tipo) {
    case EnumPrinterType::bluetooth: return preenchidoImpressora(nomeImpressora());
    case EnumPrinterType::usbSerial: return preenchidoImpressora(portaComunicacao());
    case EnumPrinterType::network: return preenchidoImpressora(ipComunicacao());
    case EnumPrinterType::sdk: return true;
    }
    // Reached only when the type holds a value outside the four cases, which then counts as not
    // ready.
    return false;
}

QString ImpressoraConfigStore::toString() const
{
    const auto tipo = tipoComunicacaoImpressora.peek();
    const auto largura = tamanhoBobinaImpressora.peek();
    const auto modo = configuracao.peek();
    const auto modelo = gavetaModeloImpressora.peek();
    // The last six lines call the derived methods instead of repeating their conditions, so the
    // text agrees with what callers of those methods get. A new observable needs its own line
    // here, as nothing is listed automatically.
    const QStringList linhas{
        QStringLiteral("tipoComunicacaoImpressora: ") + (tipo ? PrinterType::toString(*tipo) : QStringLiteral("null")),
        QStringLiteral("nomeImpressora: ") + textoImpressora(nomeImpressora.peek()),
        QStringLiteral("serialImpressora: ") + textoImpressora(serialImpressora.peek()),
        QStringLiteral("portaComunicacao: ") + textoImpressora(portaComunicacao.peek()),
        QStringLiteral("ipComunicacao: ") + textoImpressora(ipComunicacao.peek()),
        QStringLiteral("tamanhoBobinaImpressora: ") + (largura ? TamanhoBobinaImpressora::toString(*largura) : QStringLiteral("null")),
        QStringLiteral("numeroColunas: ") + textoImpressora(numeroColunas.peek()),
        QStringLiteral("configuracao: ") + (modo ? PrinterMode::toString(*modo) : QStringLiteral("null")),
        QStringLiteral("aumentarFonteImpressao: ") + textoImpressora(aumentarFonteImpressao.peek()),
        QStringLiteral("isElginMiniPdv: ") + textoImpressora(isElginMiniPdv.peek()),
        QStringLiteral("gavetaComandoAbertura: ") + textoImpressora(gavetaComandoAbertura.peek()),
        QStringLiteral("gavetaModeloImpressora: ") + (modelo ? GavetaDinheiroImpressora::toString(*modelo) : QStringLiteral("null")),
        QStringLiteral("impressoraHabilitada: ") + textoImpressora(impressoraHabilitada.peek()),
        QStringLiteral("gavetaDinheiroHabilitado: ") + textoImpressora(gavetaDinheiroHabilitado.peek()),
        QStringLiteral("isBluetooth: ") + textoImpressora(isBluetooth()),
        QStringLiteral("isUSB: ") + textoImpressora(isUSB()),
        QStringLiteral("isRede: ") + textoImpressora(isRede()),
        QStringLiteral("isSDK: ") + textoImpressora(isSDK()),
        QStringLiteral("isGavetaModeloImpressoraPersonalizado: ") + textoImpressora(isGavetaModeloImpressoraPersonalizado()),
        QStringLiteral("impressoraProntaParaImprimir: ") + textoImpressora(impressoraProntaParaImprimir()),
    };
    return linhas.join(QLatin1Char('\n'));
}
