/*
 * Joins the label-scale settings, the products marked for the scale and the export file behind one
 * service. Settings go through the generic base service, which hands centralised saves to the two
 * hooks here, and those pass them to the sync service. An export checks the products, builds the
 * bytes in memory and then writes them. Product flags go either to the centralised base as patches
 * or to the local database in one transaction, never both in one call.
 */
#include "modules/administrativo/config_balanca_etiquetadora/services/config_balanca_etiquetadora_service.h"

#include <nlohmann/json.hpp>

#include "modules/administrativo/config_balanca_etiquetadora/services/arquivo_balanca_etiquetadora.h"
#include "modules/produto/services/produto_service.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/utils/temp_directory.h"

// An empty `pastaExportacao` is replaced here, so `pasta_` can be called without a check. The
// folder is asked for at each export, not at construction.
ConfigBalancaEtiquetadoraService::ConfigBalancaEtiquetadoraService(
    std::shared_ptr<IConfigBalancaEtiquetadoraRepositoryLocal> repository, std::shared_ptr<IConfigBalancaEtiquetadoraSincService> sinc,
    std::shared_ptr<ProdutoService> produtos, std::function<QString()> pastaExportacao)
    : BaseService<ConfigBalancaEtiquetadoraDto>(std::move(repository)), sinc_(std::move(sinc)), produtos_(std::move(produtos)),
      pasta_(pastaExportacao ? std::move(pastaExportacao) : std::function<QString()>(&getCustomTemporaryDirectory))
{
}

// Turns a missing sync service into a readable error at the moment of use, so the service can
// still be built and used locally without one.
IConfigBalancaEtiquetadoraSincService& ConfigBalancaEtiquetadoraService::sinc() const
{
    if (!sinc_)
        throw AppException(QStringLiteral("A sincronização da balança etiquetadora com a base centralizada não está disponível."));
    return *sinc_;
}

std::optional<ConfigBalancaEtiquetadoraDto> ConfigBalancaEtiquetadoraService::getFirst()
{
    // The class name is needed: an unqualified call would come back to this override and recurse
    // without end.
    return BaseService<ConfigBalancaEtiquetadoraDto>::getFirst();
}

ConfigBalancaEtiquetadoraDto ConfigBalancaEtiquetadoraService::saveOrUpdate(ConfigBalancaEtiquetadoraDto config)
{
    return BaseService<ConfigBalancaEtiquetadoraDto>::saveOrUpdate(config);
}

ConfigBalancaEtiquetadoraDto ConfigBalancaEtiquetadoraService::onPostBaseCentralizada(const ConfigBalancaEtiquetadoraDto& record)
{
    ConfigBalancaEtiquetadoraDto out = record;
    // Only the base fields are taken from the reply; the settings themselves stay as the caller
    // sent them.
    out.base = sinc().post(record).base;
    return out;
}

ConfigBalancaEtiquetadoraDto ConfigBalancaEtiquetadoraService::onPutBaseCentralizada(const ConfigBalancaEtiquetadoraDto& record,
                                                                                    Transaction*)
{
    ConfigBalancaEtiquetadoraDto out = record;
    out.base = sinc().put(record).base;
    return out;
}

std::vector<ProdutoDto> ConfigBalancaEtiquetadoraService::getProdutosBalancaEtiquetadora()
{
    if (!produtos_) throw AppException(QStringLiteral("Os produtos da balança etiquetadora não estão disponíveis."));
    return produtos_->getProdutosBalancaEtiquetadora();
}

QString ConfigBalancaEtiquetadoraService::exportarProdutos(const std::vector<ProdutoDto>& produtos, EnumModeloBalancaEtiquetadora modelo,
                                                           std::optional<int> toledoVersao)
{
    // Every refusal comes before the folder or the file is touched.
    const QString nome = ArquivoBalancaEtiquetadora::obterNomeArquivo(modelo, toledoVersao);
    // Must precede `conteudo`, which does not check widths itself. With Filizola, code 1000000 has
    // seven digits for a six-digit field, so the whole export is refused.
    if (const QString fora = ArquivoBalancaEtiquetadora::naoCabem(produtos, modelo); !fora.isEmpty()) throw AppException(fora);
    const QByteArray bytes = ArquivoBalancaEtiquetadora::conteudo(produtos, modelo, toledoVersao);
    return ArquivoBalancaEtiquetadora::gravar(pasta_(), nome, bytes);
}

void ConfigBalancaEtiquetadoraService::salvarProdutosBalancaEtiquetadora(const std::vector<ProdutoDto>& produtos)
{
    if (!produtos_) throw AppException(QStringLiteral("Os produtos da balança etiquetadora não estão disponíveis."));
    if (BaseCentralizadaContext::ativada()) {
        std::vector<Operations> ops;
        ops.reserve(produtos.size());
        for (const ProdutoDto& p : produtos) {
            // Checked while the list is being built, so one product without an id refuses the
            // whole list before any patch is sent.
            if (!p.base.id || p.base.id->isEmpty())
                throw AppException(QStringLiteral("O produto \"%1\" não tem identificador.").arg(p.descricao.value_or(QString())));
            // The patch carries the flag alone; other changes made to the product in memory are
            // not sent on this path.
            ops.push_back({QStringLiteral("CodigoProdutoBalancaEtiquetadoraHabilitado"),
                           nlohmann::ordered_json(p.codigoProdutoBalancaEtiquetadoraHabilitado), *p.base.id, std::nullopt});
        }
        produtos_->updatePatch(std::move(ops));
        return;
    }
    auto db = SQFLiteHelper::getDb();
    // One transaction spans the list: an exception from any product, or from the hook, leaves
    // before the commit is reached.
    Transaction txn(*db);
    for (ProdutoDto p : produtos) produtos_->saveOrUpdateInTransaction(p, txn);
    if (antesDoCommit) antesDoCommit();
    txn.commit();
}
