/*
 * Converts company, device, operator, permission and authentication log records between DTO and
 * JSON. Reading builds a local DTO and hands it to the contract last, so a failing key leaves the
 * former record and device id in place. Writing keeps one key order per contract, repeated by hand
 * in the list given to sinc::nulos for the case without a record. For devices and log entries the
 * device id is held in the record as well as in the contract, and the record's is preferred on
 * writing.
 */
#include "modules/administrativo/sincronizacao/submodules/empresa/empresa_contracts.h"

#include "modules/administrativo/sincronizacao/submodules/base/sinc_config_json.h"
#include "shared/repositories/base_centralizada_context.h"
#include "utilvano/utils/encrypt.h"

using sinc::Json;

namespace {

// The plain password of an encrypted text; a text that does not decrypt stops the read at its
// key, without the text.
QString senhaOperadorDecifrada(const sinc::Leitor& in, const char* chave, const QString& cifrada)
{
    try {
        return Encrypt::decrypt(cifrada);
    } catch (const AppException&) {
        // falha has to leave by an exception here, as no value is returned after it.
        in.falha(chave, QStringLiteral("a senha não pôde ser descriptografada"));
    }
}

}  // namespace

void DadosEmpresaContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    DadosEmpresaDto r;
    r.base = in.base();
    const QString dispositivo = in.textoObrigatorio("idDispositivo");
    r.razaoSocial = in.texto("razaoSocial");
    r.nome = in.texto("nome");
    r.cpfCnpj = in.texto("cpfCnpj");
    r.inscricaoEstadual = in.texto("inscricaoEstadual");
    r.contato = in.texto("contato");
    r.fone = in.texto("fone");
    // The JSON is flat and the DTO nested: logradouro to cep and idCidade fill the address, while
    // email, read between them, belongs to the company.
    EnderecoDto e;
    e.logradouro = in.texto("logradouro");
    e.numero = in.texto("numero");
    e.complemento = in.texto("complemento");
    e.bairro = in.texto("bairro");
    e.cep = in.texto("cep");
    r.email = in.texto("email");
    // Only the id travels, so the city's other fields keep their defaults. The city is set even
    // when idCidade is absent; test cidade->base.id, not cidade, to know whether one was given.
    CidadeDto cidade;
    cidade.base.id = in.texto("idCidade");
    e.cidade = std::move(cidade);
    r.endereco = std::move(e);
    r.logoEmpresa = in.base64("logoEmpresa");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json DadosEmpresaContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "razaoSocial", "nome", "cpfCnpj",
                            "inscricaoEstadual", "contato", "fone", "logradouro", "numero", "complemento", "bairro",
                            "cep", "email", "idCidade", "logoEmpresa"},
                           idDispositivo);
    const DadosEmpresaDto& r = *record;
    const EnderecoDto& e = r.endereco;
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.texto("razaoSocial", r.razaoSocial);
    out.texto("nome", r.nome);
    out.texto("cpfCnpj", r.cpfCnpj);
    out.texto("inscricaoEstadual", r.inscricaoEstadual);
    out.texto("contato", r.contato);
    out.texto("fone", r.fone);
    out.texto("logradouro", e.logradouro);
    out.texto("numero", e.numero);
    out.texto("complemento", e.complemento);
    out.texto("bairro", e.bairro);
    out.texto("cep", e.cep);
    out.texto("email", r.email);
    // An address without a city and a city without an id give the same result, an empty idCidade.
    out.texto("idCidade", e.cidade ? e.cidade->base.id : std::nullopt);
    out.base64("logoEmpresa", r.logoEmpresa);
    return out.pronto();
}

void DispositivoClienteContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    DispositivoClienteDto r;
    r.base = in.base();
    // An absent codigo keeps the DTO's default instead of failing the read.
    if (const std::optional<int> codigo = in.int32("codigo")) r.codigoDispositivo = *codigo;
    r.nome = in.texto("nome");
    const QString dispositivo = in.textoObrigatorio("idDispositivo");
    // The same id goes to the record and to the contract. toJson takes the record's, so changing
    // the contract's alone has no effect on the output.
    r.idDispositivo = dispositivo;
    r.numeroSerieNfce = in.int32("numeroSerieNfce");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json DispositivoClienteContract::toJson() const
{
    // Passes nullopt rather than the contract's own idDispositivo: the key names the described
    // device, which is unknown without a record.
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "codigo", "nome", "idDispositivo", "numeroSerieNfce"},
                           std::nullopt);
    const DispositivoClienteDto& r = *record;
    sinc::Escritor out;
    // The base keys are written one by one because this contract places the device id after codigo
    // and nome, not right after the base keys.
    out.texto("id", r.base.id);
    out.dataHora("dataHoraCriado", r.base.dataHoraCriado);
    out.dataHora("dataHoraDeletado", r.base.dataHoraDeletado);
    out.inteiro("codigo", r.codigoDispositivo);
    out.texto("nome", r.nome);
    out.texto("idDispositivo", r.idDispositivo);
    out.inteiro("numeroSerieNfce", r.numeroSerieNfce);
    return out.pronto();
}

void OperadorContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    OperadorDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.nome = in.textoObrigatorio("nome");
    r.login = in.textoObrigatorio("login");
    r.senha = senhaOperadorDecifrada(in, "senha", in.textoObrigatorio("senha"));
    const std::optional<EnumFuncaoOperador> funcao = funcaoOperadorByValue(in.inteiroObrigatorio("funcao"));
    // falha must not return, since the next line dereferences funcao. An unknown number thus fails
    // the read instead of giving the operator some default function.
    if (!funcao) in.falha("funcao", QStringLiteral("função do operador não reconhecida"));
    r.funcao = *funcao;
    // An absent percentage reads as 0, the lower limit of the range.
    r.comissaoPercentual = sinc::naFaixa(in, "comissaoPercentual", in.realOuZero("comissaoPercentual"), 0.0, 100.0);
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json OperadorContract::toJson() const
{
    sinc::Escritor out;
    if (!record) {
        Json j = sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "nome", "login", "senha",
                              "funcao", "comissaoPercentual"},
                             idDispositivo);
        // Replaces the value nulos gave this key; assigning to an existing key of an ordered_json
        // keeps its place, the seventh.
        j["senha"] = "";
        return j;
    }
    const OperadorDto& r = *record;
    out.base(r.base, idDispositivo);
    out.texto("nome", r.nome);
    out.texto("login", r.login);
    // Encrypted on each call, so the DTO must hold the plain password: an already encrypted text
    // would get a second layer, and fromJson removes only one.
    out.texto("senha", Encrypt::encrypt(r.senha));
    out.inteiro("funcao", static_cast<int>(r.funcao));
    out.real("comissaoPercentual", r.comissaoPercentual);
    return out.pronto();
}

void PermissoesContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    PermissoesDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.validarCancelamentos = in.booleanoObrigatorio("validarCancelamentos");
    r.validarDesconto = in.booleanoObrigatorio("validarDesconto");
    // Unlike the operator's commission, this limit has no fallback, so leaving the key out fails
    // the read.
    r.valorMaximoDesconto = sinc::naFaixa(in, "valorMaximoDesconto", in.realObrigatorio("valorMaximoDesconto"), 0.0, 100.0);
    // The last three flags may be missing and then differ: the checks for reprints and complement
    // items are on, the one for item transfers is off. Changing a default alters what records
    // without these keys mean.
    r.validarReimpressaoTicket = in.booleanoOu("validarReimpressaoTicket", true);
    r.validarTransferenciaItensAtendimento = in.booleanoOu("validarTransferenciaItensAtendimento", false);
    r.validarCadastroItemComplemento = in.booleanoOu("validarCadastroItemComplemento", true);
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json PermissoesContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "validarCancelamentos",
                            "validarDesconto", "valorMaximoDesconto", "validarReimpressaoTicket",
                            "validarTransferenciaItensAtendimento", "validarCadastroItemComplemento"},
                           idDispositivo);
    const PermissoesDto& r = *record;
    sinc::Escritor out;
    out.base(r.base, idDispositivo);
    out.booleano("validarCancelamentos", r.validarCancelamentos);
    out.booleano("validarDesconto", r.validarDesconto);
    out.real("valorMaximoDesconto", r.valorMaximoDesconto);
    out.booleano("validarReimpressaoTicket", r.validarReimpressaoTicket);
    out.booleano("validarTransferenciaItensAtendimento", r.validarTransferenciaItensAtendimento);
    out.booleano("validarCadastroItemComplemento", r.validarCadastroItemComplemento);
    return out.pronto();
}

void LogAutenticacaoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    const std::optional<QString> dispositivo = in.idDispositivo();
    LogAutenticacaoDto r;
    // value_or evaluates its argument even when the key came, so the context is consulted on each
    // read. Only the record gets this fallback; the contract's idDispositivo stays empty.
    r.idDispositivo = dispositivo.value_or(BaseCentralizadaContext::idDispositivo());
    r.base = in.base();
    r.idOperadorLogado = in.textoObrigatorio("idOperadorLogado");
    r.tipoAutenticacao = TipoAutenticacao::getByValue(in.inteiro("tipoAutenticacao"));
    r.autorizada = in.booleanoObrigatorio("autorizada");
    r.detalhes = in.texto("detalhes");
    r.idOperadorAutorizador = in.texto("idOperadorAutorizador");
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json LogAutenticacaoContract::toJson() const
{
    if (!record)
        return sinc::nulos({"id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "idOperadorLogado",
                            "tipoAutenticacao", "autorizada", "detalhes", "idOperadorAutorizador"},
                           idDispositivo);
    const LogAutenticacaoDto& r = *record;
    sinc::Escritor out;
    // The contract's id is used only when the record's is empty. An entry read without a device id
    // has nothing in the contract but this device's id in the record, so it is written with this
    // device's id.
    out.base(r.base, r.idDispositivo.isEmpty() ? idDispositivo : std::optional<QString>(r.idDispositivo));
    out.texto("idOperadorLogado", r.idOperadorLogado);
    out.inteiro("tipoAutenticacao", static_cast<int>(r.tipoAutenticacao));
    out.booleano("autorizada", r.autorizada);
    out.texto("detalhes", r.detalhes);
    out.texto("idOperadorAutorizador", r.idOperadorAutorizador);
    return out.pronto();
}
