/*
 * Converts the payment settings between their DTOs and the synchronisation JSON: digital account,
 * payment orders, POS terminals, Pix and financial institutions. Reading gathers the fields in a
 * local DTO and assigns the device id and record at the end, so an exception on the way leaves the
 * earlier contents in place. Writing sends the base block first and then the contract's own keys,
 * with a key list for sinc::nulos covering the case of no record. The contracts differ mainly in
 * which fields may be missing and what takes their place.
 */
#include "modules/administrativo/sincronizacao/submodules/pagamentos/pagamentos_contracts.h"

#include "modules/administrativo/sincronizacao/submodules/base/sinc_config_json.h"

using sinc::Json;

void ContaDigitalConfigContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    ContaDigitalConfigDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.habilitado = in.booleanoObrigatorio("habilitado");
    r.token = in.textoObrigatorio("token");
    // The payment methods have a shared helper with a reading and a writing form, so a change to
    // their layout has to be made in both.
    r.catalogoFormasPagamento = sinc::formasPagamento(in, "catalogoFormasPagamento");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json ContaDigitalConfigContract::toJson() const
{
    if (!record) {
        Json j = sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "habilitado", "token",
                              "catalogoFormasPagamento"},
                             idDispositivo);
        // Without a record the payment methods are sent as an empty array and not as null, so the
        // key holds a list in this case too.
        j["catalogoFormasPagamento"] = Json::array();
        return j;
    }
    const ContaDigitalConfigDto& r = *record;
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.booleano("habilitado", r.habilitado);
    out.texto("token", r.token);
    sinc::formasPagamento(out, "catalogoFormasPagamento", r.catalogoFormasPagamento);
    return out.pronto();
}

void OrdemPagamentoConfigContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    OrdemPagamentoConfigDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    // The company number has no fallback, so a payload without it is refused and the stored record
    // stays.
    r.idEmpresa = in.inteiroObrigatorio("idEmpresa");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json OrdemPagamentoConfigContract::toJson() const
{
    if (!record) return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "idEmpresa"}, idDispositivo);
    sinc::Escritor out;
    out.base(record->base, idDispositivo);
    out.inteiro("idEmpresa", record->idEmpresa);
    return out.pronto();
}

void OrdemPagamentoConfigPosContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    OrdemPagamentoConfigPosDto r;
    r.base = in.base();
    // This DTO keeps an id of its own beside the one in its base block. Both are filled from the
    // same key here, the own one being empty when the base has none.
    r.id = r.base.id.value_or(QString());
    const std::optional<QString> dispositivo = in.idDispositivo();
    // The spelling differs from the "idPos" used in both branches of toJson; unifying the two
    // would break one direction of the exchange.
    r.idPos = in.inteiroObrigatorio("idPOS");
    r.nome = in.textoObrigatorio("nome");
    r.serial = in.textoObrigatorio("serial");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json OrdemPagamentoConfigPosContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "idPos", "nome", "serial"},
                           idDispositivo);
    const OrdemPagamentoConfigPosDto& r = *record;
    // Works on a copy, since toJson is const and the id chosen below must not alter the record.
    BaseDtoFields base = r.base;
    // The DTO's own id wins unless it is empty. With own id "A" and base id "B" the answer carries
    // "A"; with an empty own id it carries "B", or no id if the base has none either.
    base.id = r.id.isEmpty() ? r.base.id : std::optional<QString>(r.id);
    sinc::Escritor out;
    out.base(base, idDispositivo);
    out.inteiro("idPos", r.idPos);
    out.texto("nome", r.nome);
    out.texto("serial", r.serial);
    return out.pronto();
}

void PixConfigContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    PixConfigDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    // A missing key type falls back to cpfOuCnpj, whereas the two enabled flags below are
    // required.
    r.tipoChave = in.enumeracaoOu<EnumTipoChave>("tipoChave", [](int v) { return TipoChave::getByValue(v); },
                                                 EnumTipoChave::cpfOuCnpj);
    r.caixaHabilitado = in.booleanoObrigatorio("caixaHabilitado");
    r.catalogoHabilitado = in.booleanoObrigatorio("catalogoHabilitado");
    // The key, city, holder and description may each be absent, so Pix settings that are not
    // filled in yet can still be read.
    r.chavePix = in.texto("chavePix");
    r.cidade = in.texto("cidade");
    r.titularConta = in.texto("titularConta");
    r.descricao = in.texto("descricao");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json PixConfigContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "tipoChave", "caixaHabilitado",
                            "catalogoHabilitado", "chavePix", "cidade", "titularConta", "descricao"},
                           idDispositivo);
    const PixConfigDto& r = *record;
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.inteiro("tipoChave", static_cast<int>(r.tipoChave));
    out.booleano("caixaHabilitado", r.caixaHabilitado);
    out.booleano("catalogoHabilitado", r.catalogoHabilitado);
    out.texto("chavePix", r.chavePix);
    out.texto("cidade", r.cidade);
    out.texto("titularConta", r.titularConta);
    // An absent description is written as empty text, unlike the three texts above, which pass
    // their optional on to the writer.
    out.texto("descricao", r.descricao.value_or(QString()));
    return out.pronto();
}

void InstituicaoFinanceiraContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    InstituicaoFinanceiraDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    // Name and CNPJ are optional, so an institution can be read without them; only the default
    // flag is required among its own fields.
    r.nome = in.texto("nome");
    r.cnpj = in.texto("cnpj");
    r.padrao = in.booleanoObrigatorio("padrao");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json InstituicaoFinanceiraContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "nome", "cnpj", "padrao"}, idDispositivo);
    sinc::Escritor out;
    out.base(record->base, idDispositivo);
    out.texto("nome", record->nome);
    out.texto("cnpj", record->cnpj);
    out.booleano("padrao", record->padrao);
    return out.pronto();
}
