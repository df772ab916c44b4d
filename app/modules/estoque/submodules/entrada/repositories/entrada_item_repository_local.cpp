/*
 * Maps stock entry items to and from database rows and checks whether an item may be saved. Of the
 * product only the id is written, so fromMap returns a product with an id and no registered data,
 * which the caller must load if it needs more. The same reading code serves rows of the item table
 * and rows of the wider entry query, whose columns carry a prefix.
 */
#include "modules/estoque/submodules/entrada/repositories/entrada_item_repository_local.h"

#include "modules/estoque/submodules/entrada/repositories/entrada_schema.h"
#include "shared/sqflite/table_schema.h"
#include "shared/utils/numero_externo.h"
#include "utilvano/extensions/text_support.h"

namespace {

// The column under the entry query's alias, else under its own name.
QVariant colunaItem(const Row& row, const QString& nome)
{
    // The prefixed name must come first: in a joined row a plain name such as data_hora_criado may
    // belong to another table. When neither exists, the invalid QVariant returned counts as null
    // for the callers.
    if (const QVariant* v = row.find(QStringLiteral("entrada_item_") + nome)) return *v;
    if (const QVariant* v = row.find(nome)) return *v;
    return {};
}

}  // namespace

void EntradaItemRepositoryLocal::create(Batch& batch) const { entradaItemTable().create(batch); }

ColumnValues EntradaItemRepositoryLocal::toMap(const EntradaItemDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("quantidade"), r.quantidade});
    m.push_back({QStringLiteral("preco_custo"), r.precoCusto});
    m.push_back({QStringLiteral("preco_custo_total"), r.precoCustoTotal});
    m.push_back({QStringLiteral("numero_item_nota_fiscal"), r.numeroItemNotaFiscal ? QVariant(*r.numeroItemNotaFiscal) : QVariant()});
    // A product without id is stored as NULL too, so on reading it can't be told from an item
    // without product.
    m.push_back({QStringLiteral("id_produto"), r.produto && r.produto->base.id ? QVariant(*r.produto->base.id) : QVariant()});
    m.push_back({QStringLiteral("id_entrada"), r.idEntrada});
    return m;
}

EntradaItemDto EntradaItemRepositoryLocal::fromMap(const Row& row) const
{
    EntradaItemDto i;
    i.base.id = colunaItem(row, QStringLiteral("id_entrada_item")).toString();
    i.base.dataHoraCriado = DbTime::fromVariant(colunaItem(row, QStringLiteral("data_hora_criado")));
    i.base.dataHoraDeletado = DbTime::fromVariant(colunaItem(row, QStringLiteral("data_hora_deletado")));
    i.base.dataHoraUltimaAlteracao = DbTime::fromVariant(colunaItem(row, QStringLiteral("data_hora_ultima_alteracao")));
    i.quantidade = colunaItem(row, QStringLiteral("quantidade")).toDouble();
    i.precoCusto = colunaItem(row, QStringLiteral("preco_custo")).toDouble();
    i.precoCustoTotal = colunaItem(row, QStringLiteral("preco_custo_total")).toDouble();
    const QVariant numero = colunaItem(row, QStringLiteral("numero_item_nota_fiscal"));
    if (!numero.isNull()) i.numeroItemNotaFiscal = numero.toString();
    const QVariant idEntrada = colunaItem(row, QStringLiteral("id_entrada"));
    // An item without its entry is refused, whereas a NULL quantity or cost is read as 0.
    if (idEntrada.isNull()) throw AppException(QStringLiteral("Identificador da entrada não informado."));
    i.idEntrada = idEntrada.toString();
    const QVariant idProduto = colunaItem(row, QStringLiteral("id_produto"));
    if (!idProduto.isNull()) {
        ProdutoDto p = ProdutoDto::novo();
        // Clearing the base drops what novo() put there, so the product carries the row's id and
        // no times.
        p.base = BaseDtoFields{};
        p.base.id = idProduto.toString();
        i.produto = std::move(p);
    }
    return i;
}

// The flag is ignored: the same checks apply whatever its value. The product is checked first
// because the later messages quote its description.
void EntradaItemRepositoryLocal::validate(const EntradaItemDto& r, bool) const
{
    if (!r.produto) {
        if (r.notaFiscalCompraProduto)
            throw AppException(QStringLiteral("É necessário vincular o item \"%1\" com algum produto cadastrado.")
                                   .arg(r.notaFiscalCompraProduto->descricao()));
        throw AppException(QStringLiteral("É necessário vincular o item com algum produto cadastrado."));
    }
    const QString descricao = r.produto->descricao.value_or(QString());
    // Written as a negation so that NaN is refused as well; a test for "<= 0" would let it
    // through.
    if (!(r.quantidade > 0))
        throw AppException(QStringLiteral("A quantidade do produto \"%1\" deve ser maior que zero.").arg(descricao));
    // The quantity field's own limit: an infinite or astronomic quantity would become the stock.
    if (!NumeroExterno::dentroDoLimite(r.quantidade, NumeroExterno::kQuantidadeMaxima))
        throw AppException(QStringLiteral("A quantidade do produto \"%1\" deve ser no máximo %2.")
                               .arg(descricao, utilvano::text::formatted(NumeroExterno::kQuantidadeMaxima)));
    // The unit cost and the total share one limit and one message, so the text does not tell which
    // of them exceeded it.
    if (!NumeroExterno::dentroDoLimite(r.precoCusto, NumeroExterno::kQuantidadeMaxima) ||
        !NumeroExterno::dentroDoLimite(r.precoCustoTotal, NumeroExterno::kQuantidadeMaxima))
        throw AppException(QStringLiteral("O preço de custo do produto \"%1\" deve ser no máximo %2.")
                               .arg(descricao, utilvano::text::formatted(NumeroExterno::kQuantidadeMaxima)));
}

EntradaItemRepositoryLocal::EntradaItemRepositoryLocal() = default;
EntradaItemRepositoryLocal::~EntradaItemRepositoryLocal() = default;

// Compiles the base templates' members for these types here, so that other units can link to them
// without seeing the definitions.
template class BaseRepositoryLocal<EntradaItemDto>;
template class ChildTableRepositoryLocal<EntradaItemDto, EntradaDto>;
