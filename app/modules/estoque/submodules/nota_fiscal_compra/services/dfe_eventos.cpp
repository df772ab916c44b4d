#include "modules/estoque/submodules/nota_fiscal_compra/services/dfe_eventos.h"

#include <nlohmann/json.hpp>

#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"
#include "shared/analytics/coleta_dados.h"
#include "shared/analytics/coleta_erros.h"
#include "shared/services/logger.h"

using JsonEventos = nlohmann::ordered_json;

void DfeEventosColeta::consultaDFe(int quantidadeNotas)
{
    ColetaDados::enviar(QStringLiteral("Consulta DFe"), JsonEventos{{"quantidadeNotas", quantidadeNotas}});
}

void DfeEventosColeta::consultaDfeErro(const QString& erro, const QString& log, const QString& stackTrace)
{
    DadosErro dados;
    dados.evento = QStringLiteral("Consulta DFe");
    dados.detalhe["log"] = log.toStdString();
    dados.erro = erro;
    dados.notificar = false;
    if (!stackTrace.isEmpty()) dados.stackTrace = stackTrace;
    ColetaErros::enviar(std::move(dados));
}

void DfeEventosColeta::manifestacaoDfe(const QString& cStat, const QString& chaveAcesso, EnumTipoManifestacao tipo)
{
    DadosErro dados;
    dados.evento = QStringLiteral("Manifestação DFe");
    dados.detalhe["chaveAcesso"] = chaveAcesso.toStdString();
    dados.detalhe["tipoManifestacao"] = descricaoTipoManifestacao(tipo).toStdString();
    dados.detalhe["cStat"] = cStat.toStdString();
    dados.erro = QStringLiteral("cStat não tratado em Manifestação DFe");
    dados.notificar = false;
    const QString pilha = Logger::currentStackTrace();
    if (!pilha.isEmpty()) dados.stackTrace = pilha;
    ColetaErros::enviar(std::move(dados));
}
