/*
 * Converts an attendance between JSON and its record. Reading fills local values first and stores
 * them in the contract last; writing puts out the same keys, so a key added to one direction
 * belongs in the other too.
 */
#include "modules/administrativo/sincronizacao/submodules/venda_atendimento/venda_atendimento_contract.h"

#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"

using sinc::Json;

void VendaAtendimentoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    VendaAtendimentoDto r;
    r.base = in.base();
    const std::optional<QString> dispositivo = in.idDispositivo();
    r.idVenda = in.texto("idVenda");
    r.idMesa = in.texto("idMesa");
    r.idComanda = in.texto("idComanda");
    r.identificador = in.textoObrigatorio("identificador");
    r.emFechamento = in.booleanoObrigatorio("emFechamento");
    r.versao = in.int32Obrigatorio("versao");
    // Stored only after each read has succeeded: if one throws, the contract keeps its previous
    // record and device id.
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json VendaAtendimentoContract::toJson() const
{
    // With no record, the fields of a default attendance are written.
    const VendaAtendimentoDto r = record.value_or(VendaAtendimentoDto{});
    sinc::Escritor out;
    out.baseVenda(r.base, idDispositivo);
    out.texto("idVenda", r.idVenda);
    out.texto("idMesa", r.idMesa);
    out.texto("idComanda", r.idComanda);
    out.texto("identificador", r.identificador);
    out.booleano("emFechamento", r.emFechamento);
    out.inteiro("versao", r.versao);
    return out.pronto();
}
