#include "modules/administrativo/impressora_config/stores/impressora_config_store.h"

#include "shared/utils/uuid_generator.h"

namespace {
bool preenchido(const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); }
}  // namespace

ImpressoraConfigStore::ImpressoraConfigStore() { base.id = UuidGenerator::v1(); }

void ImpressoraConfigStore::fromDto(const std::optional<ImpressoraConfigDto>& r)
{
    if (!r) return;
    action([&] {
        base = r->base;
        tipoComunicacaoImpressora = r->tipoComunicacaoImpressora;
        nomeImpressora = r->nomeImpressora;
        serialImpressora = r->serialImpressora;
        portaComunicacao = r->portaComunicacao;
        ipComunicacao = r->ipComunicacao;
        tamanhoBobinaImpressora = TamanhoBobinaImpressora::getByValue(r->tamanhoBobinaImpressora.value_or(0));
        numeroColunas = r->numeroColunas;
        configuracao = r->configuracao;
        aumentarFonteImpressao = r->aumentarFonteImpressao;
        isElginMiniPdv = r->isElginMiniPdv;
        gavetaComandoAbertura = r->gavetaComandoAbertura;
        gavetaModeloImpressora = r->gavetaModeloImpressora;
        impressoraHabilitada = r->impressoraHabilitada;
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
    if (impressoraHabilitada() != true) return false;
    const auto tipo = tipoComunicacaoImpressora();
    if (!tipo) return false;
    switch (*tipo) {
    case EnumPrinterType::bluetooth: return preenchido(nomeImpressora());
    case EnumPrinterType::usbSerial: return preenchido(portaComunicacao());
    case EnumPrinterType::network: return preenchido(ipComunicacao());
    case EnumPrinterType::sdk: return true;
    }
    return false;
}
