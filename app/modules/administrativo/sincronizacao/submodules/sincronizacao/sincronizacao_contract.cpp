/*
 * Turns change records into JSON and back, with the operation held as a name in the record and as
 * a number in the JSON. Reading goes from number to name and writing from name to number, so the
 * two lookup functions must stay mirror images. An operation outside their table is refused in
 * both directions.
 */
#include "modules/administrativo/sincronizacao/submodules/sincronizacao/sincronizacao_contract.h"

#include "modules/administrativo/sincronizacao/submodules/base/sinc_json.h"

using sinc::Json;

std::optional<int> SincronizacaoContract::codigoOperacao(const QString& nome)
{
    // The match is exact and case-sensitive: "Insert" or an empty name gives none.
    if (nome == QLatin1String("insert")) return 0;
    if (nome == QLatin1String("update")) return 1;
    if (nome == QLatin1String("delete")) return 2;
    return std::nullopt;
}

std::optional<QString> SincronizacaoContract::nomeOperacao(qint64 codigo)
{
    // Switches on the full 64-bit value, so 4294967296 is unknown here instead of being cut down
    // to 0 and taken for an insert.
    switch (codigo) {
    case 0: return QStringLiteral("insert");
    case 1: return QStringLiteral("update");
    case 2: return QStringLiteral("delete");
    default: return std::nullopt;
    }
}

void SincronizacaoContract::fromJson(const Json& json)
{
    const sinc::Leitor in(json, kNome);
    SincronizacaoDto r;
    r.base.id = in.textoDeQualquerTipo("id");
    r.base.dataHoraCriado = in.dataHora("dataHora");
    r.nomeEntidade = in.textoObrigatorio("nomeEntidade");
    r.idEntidade = in.textoObrigatorio("idEntidade");
    const qint64 codigo = in.inteiroObrigatorio("operacao");
    r.operacao = nomeOperacao(codigo);
    if (!r.operacao) in.falha("operacao", QStringLiteral("código de operação %1 desconhecido").arg(codigo));
    const std::optional<QString> dispositivo = in.idDispositivo();
    // Both members change last, so an exception while reading leaves the contract as it was.
    idDispositivo = dispositivo;
    record = std::move(r);
}

Json SincronizacaoContract::toJson() const
{
    const SincronizacaoDto r = record.value_or(SincronizacaoDto{});
    // A record with no operation falls back to the empty name, matches nothing and throws before
    // any key is written.
    const std::optional<int> codigo = codigoOperacao(r.operacao.value_or(QString()));
    if (!codigo)
        throw sinc::SincContractException(QString::fromUtf8(kNome), QStringLiteral("operacao"),
                                          QStringLiteral("operação \"%1\" desconhecida").arg(r.operacao.value_or(QString())));
    sinc::Escritor out;
    out.texto("id", r.base.id);
    out.dataHora("dataHora", r.base.dataHoraCriado);
    out.texto("nomeEntidade", r.nomeEntidade);
    out.texto("idEntidade", r.idEntidade);
    out.texto("idDispositivo", idDispositivo);
    out.inteiro("operacao", *codigo);
    return out.pronto();
}
