/*
 * Converts the table-service records between their DTOs and the ordered JSON exchanged in
 * synchronisation. Each fromJson reads through a sinc::Leitor carrying the contract's kNome, fills
 * local variables, and stores the device id and the record only at the end, so a read that throws
 * leaves the contract as it was. Each toJson writes the stored record through a sinc::Escritor, or
 * passes its key list to sinc::nulos when there is no record. A key added to one branch of toJson
 * belongs in the other at the same position, since the order of keys is kept.
 */
#include "modules/administrativo/sincronizacao/submodules/mesas_comandas/mesas_comandas_contracts.h"

#include "modules/administrativo/sincronizacao/submodules/base/sinc_config_json.h"
#include "shared/utils/numero_externo.h"

using sinc::Json;

void ConfigMesasComandasContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ConfigMesasComandasDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.habilitado = in.booleanoObrigatorio("habilitado");
    r.tipoAtendimento = in.enumeracaoObrigatoria<EnumTipoAtendimentoConfig>(
        "tipoAtendimento", [](int v) { return EnumTipoAtendimentoConfigUtil::getByValue(v); });
    r.pedirLocalizacaoComanda = in.booleanoObrigatorio("pedirLocalizacaoComanda");
    // The two limit fields tolerate absence, unlike the required ones above: a missing flag reads
    // as false and a missing value as zero.
    r.limiteConsumo.limiteConsumoHabilitado = in.booleanoOu("limiteConsumoHabilitado", false);
    // The value goes through the range 0 to kValorMaximo before it enters the DTO; the zero used
    // for a missing value is the lower bound itself.
    r.limiteConsumo.valorLimiteConsumo =
        sinc::naFaixa(in, "limiteConsumoValor", in.realOuZero("limiteConsumoValor"), 0.0, NumeroExterno::kValorMaximo);
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json ConfigMesasComandasContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraUltimaAlteracao", "dataHoraDeletado", "idDispositivo",
                            "habilitado", "tipoAtendimento", "pedirLocalizacaoComanda", "limiteConsumoHabilitado",
                            "limiteConsumoValor"},
                           idDispositivo);
    const ConfigMesasComandasDto& r = *record;
    sinc::Escritor out;
    sinc::blocoTabela(out, r.base, idDispositivo);
    out.booleano("habilitado", r.habilitado);
    // The enum's own number goes out, so renumbering EnumTipoAtendimentoConfig would change what
    // the other side receives.
    out.inteiro("tipoAtendimento", static_cast<int>(r.tipoAtendimento));
    out.booleano("pedirLocalizacaoComanda", r.pedirLocalizacaoComanda);
    out.booleano("limiteConsumoHabilitado", r.limiteConsumo.limiteConsumoHabilitado);
    out.real("limiteConsumoValor", r.limiteConsumo.valorLimiteConsumo);
    return out.pronto();
}

void ComandaConfigContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    // The 0 is only a placeholder: "numero" is required below, so a payload without it throws
    // before this DTO can be stored.
    ComandaConfigDto r(in.base(), 0);
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.numero = in.inteiroObrigatorio("numero");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json ComandaConfigContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraUltimaAlteracao", "dataHoraDeletado", "idDispositivo", "numero"},
                           idDispositivo);
    sinc::Escritor out;
    sinc::blocoTabela(out, record->base, idDispositivo);
    out.inteiro("numero", record->numero);
    return out.pronto();
}

void MesaConfigContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    // The placeholders 0, false and 1 do not act as fallbacks, because number, blocked flag and
    // version are all read as required fields before the record is stored.
    MesaConfigDto r(in.base(), 0, false, 1);
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.numero = in.inteiroObrigatorio("numero");
    r.bloqueada = in.booleanoObrigatorio("bloqueada");
    r.versao = in.inteiroObrigatorio("versao");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json MesaConfigContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraUltimaAlteracao", "dataHoraDeletado", "idDispositivo", "numero",
                            "bloqueada", "versao"},
                           idDispositivo);
    const MesaConfigDto& r = *record;
    sinc::Escritor out;
    sinc::blocoTabela(out, r.base, idDispositivo);
    out.inteiro("numero", r.numero);
    out.booleano("bloqueada", r.bloqueada);
    out.inteiro("versao", r.versao);
    return out.pronto();
}

void TaxaServicoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    TaxaServicoDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.nome = in.textoObrigatorio("nome");
    // The amount is required here, so the range check does not get a substitute zero as the
    // consumption limit does.
    r.valor = sinc::naFaixa(in, "valor", in.realObrigatorio("valor"), 0.0, NumeroExterno::kValorMaximo);
    r.tipo = in.enumeracaoObrigatoria<EnumTipoTaxaServico>("tipo", [](int v) { return EnumTipoTaxaServicoUtil::getByValue(v); });
    r.obrigatoria = in.booleanoObrigatorio("obrigatoria");
    // The one field of this contract's own that may be missing; it then counts as false.
    r.gorjeta = in.booleanoOu("gorjeta", false);
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json TaxaServicoContract::toJson() const
{
    if (!record) {
        Json j = sinc::nulos({"id", "dataHoraCriado", "dataHoraUltimaAlteracao", "dataHoraDeletado", "idDispositivo",
                              "nome", "valor", "tipo", "obrigatoria", "gorjeta"},
                             idDispositivo);
        // Replaces the null that nulos gave this key, so that a contract without record sends the
        // same false that fromJson assumes when the key is missing.
        j["gorjeta"] = false;
        return j;
    }
    const TaxaServicoDto& r = *record;
    sinc::Escritor out;
    sinc::blocoTabela(out, r.base, idDispositivo);
    out.texto("nome", r.nome);
    out.real("valor", r.valor);
    out.inteiro("tipo", static_cast<int>(r.tipo));
    out.booleano("obrigatoria", r.obrigatoria);
    out.booleano("gorjeta", r.gorjeta);
    return out.pronto();
}
