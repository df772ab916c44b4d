/*
 * Gives the sale screen its catalogue as shared records from the local repository, and asks the
 * database directly whether a subgroup demands an add-on choice. A separate start-up step sizes a
 * memory reserve from the number of live products.
 */
#include "modules/pdv/services/pdv_produto_service.h"

#include <atomic>

#include "modules/produto/repositories/produto_repository_local.h"
#include "shared/classes/memoria_processo.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"

PdvProdutoService::PdvProdutoService(std::shared_ptr<ProdutoRepositoryLocal> repository) : repository_(std::move(repository)) {}

IPdvProdutoService::Produtos PdvProdutoService::getAll() { return repository_->getFullCompartilhados(); }

IPdvProdutoService::Produtos PdvProdutoService::getApenasProdutosComEstoque()
{
    QueryOptions o;
    // A null stock fails the first test in SQL, so such a product gets in only by its composition
    // type.
    o.where = QStringLiteral("(produto.qtd_estoque > ? OR produto.tipo_produto_composicao <> ?)");
    o.whereArgs = {0, static_cast<int>(EnumTipoProdutoComposicao::normal)};
    return repository_->getFullCompartilhados(o);
}

bool PdvProdutoService::temComplementoObrigatorio(const std::optional<QString>& idSubgrupo)
{
    if (!idSubgrupo || idSubgrupo->isEmpty()) return false;
    // A null minimum counts as 0 and demands nothing.
    const QVariant existe = SQFLiteHelper::getDb()->scalar(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM prod_complemento c WHERE c.id_prod_subgrupo = ? AND c.data_hora_deletado IS NULL "
                       "AND COALESCE(c.limite_minimo, 0) > 0 AND EXISTS (SELECT 1 FROM prod_complemento_item i "
                       "WHERE i.id_prod_complemento = c.id_prod_complemento AND i.data_hora_deletado IS NULL))"),
        {*idSubgrupo});
    return existe.toInt() != 0;
}

std::size_t PdvProdutoService::prepararMemoria()
{
    static std::atomic<bool> feito{false};
    // The exchange returns the old value, so of several simultaneous callers exactly one goes on.
    // The flag stays set even when the catalogue is empty.
    if (feito.exchange(true)) return 0;
    const qint64 produtos =
        SQFLiteHelper::getDb()->scalar(QStringLiteral("SELECT COUNT(*) FROM produto WHERE data_hora_deletado IS NULL")).toLongLong();
    if (produtos <= 0) return 0;
    // For 200,000 products this asks for 200,000 x 2048 = 409,600,000 bytes.
    return memoria_processo::povoarReserva(static_cast<std::size_t>(produtos) * kBytesPorProduto);
}
