/*
 * Maps the settings row and its products between records and columns, and reads both together with
 * one joined query. The password is encrypted on the way to the column and decrypted on the way
 * back, through an encrypter created on demand. getFull runs the join, builds a settings record
 * from the first row of its id, and appends the products found in that row and the following ones.
 */
#include "modules/pesavio/repositories/pesavio_config_repository_local.h"

#include <QHash>
#include <QSet>

#include "modules/pesavio/pesavio_encrypter_aes.h"
#include "modules/pesavio/repositories/pesavio_schema.h"
#include "shared/sqflite/table_schema.h"

void PesavioProdutoRepositoryLocal::create(Batch& batch) const { pesavioProdutoTable().create(batch); }

ColumnValues PesavioProdutoRepositoryLocal::toMap(const PesavioProdutoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    // An empty product id is written as NULL because the column is a foreign key: NULL refers to
    // nothing, while an empty text would be a reference to look up in produto.
    m.push_back({QStringLiteral("id_produto_vendido"), r.idProdutoVendido.isEmpty() ? QVariant() : QVariant(r.idProdutoVendido)});
    m.push_back({QStringLiteral("produto_principal"), r.produtoPrincipal ? 1 : 0});
    m.push_back({QStringLiteral("id_config_pesavio"), r.idPesavioConfig});
    return m;
}

PesavioProdutoDto PesavioProdutoRepositoryLocal::fromMap(const Row& row) const
{
    PesavioProdutoDto d;
    d.base = baseFromMap(row);
    d.idProdutoVendido = row.text(u"id_produto_vendido");
    d.produtoPrincipal = row.integer(u"produto_principal") == 1;
    d.idPesavioConfig = row.text(u"id_config_pesavio");
    // The description belongs to produto, so toMap does not write it back; a row read without the
    // join leaves the field at its default.
    if (const QVariant* descricao = row.find(u"descricao_produto")) d.descricaoProduto = descricao->toString();
    return d;
}

// In the joined row the plain date columns are those of config_pesavio, so baseFromMap would give
// the product the settings row's dates. The product's id and dates are therefore read one by one
// from the aliases that getFull selects; a change to an alias there has to be repeated here.
PesavioProdutoDto PesavioProdutoRepositoryLocal::fromConfigMap(const Row& row) const
{
    PesavioProdutoDto d;
    d.base.id = row.optText(u"id_pesavio_produto");
    d.base.dataHoraCriado = DbTime::fromVariant(row.value(u"pesavio_produto_data_hora_criado"));
    d.base.dataHoraDeletado = DbTime::fromVariant(row.value(u"pesavio_produto_data_hora_deletado"));
    d.base.dataHoraUltimaAlteracao = DbTime::fromVariant(row.value(u"pesavio_produto_data_hora_ultima_alteracao"));
    d.idProdutoVendido = row.text(u"id_produto_vendido");
    d.produtoPrincipal = row.integer(u"produto_principal") == 1;
    // The join makes it the settings row's own id.
    d.idPesavioConfig = row.text(u"id_config_pesavio");
    d.descricaoProduto = row.text(u"descricao_produto");
    return d;
}

PesavioConfigRepositoryLocal::PesavioConfigRepositoryLocal(std::shared_ptr<const PesavioEncrypterAes> encrypter,
                                                           std::shared_ptr<PesavioProdutoRepositoryLocal> produtos)
    : encrypter_(std::move(encrypter)),
      produtos_(produtos ? std::move(produtos) : std::make_shared<PesavioProdutoRepositoryLocal>())
{
    // Hands the products to the base class as a child table. It is the same instance getFull uses,
    // and it is not null here because the initializer above replaces a missing one.
    children_.push_back(produtos_);
}

// Made on first use: the installation's key is read (or made) only when a row is.
const PesavioEncrypterAes& PesavioConfigRepositoryLocal::encrypter() const
{
    if (!encrypter_) encrypter_ = std::make_shared<PesavioEncrypterAes>();
    return *encrypter_;
}

void PesavioConfigRepositoryLocal::create(Batch& batch) const { pesavioConfigTable().create(batch); }

ColumnValues PesavioConfigRepositoryLocal::toMap(const PesavioConfigDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("senha"), encrypter().encrypt(r.senha)});
    m.push_back({QStringLiteral("produto_buffet_livre_habilitado"), r.produtoBuffetLivreHabilitado ? 1 : 0});
    return m;
}

PesavioConfigDto PesavioConfigRepositoryLocal::fromMap(const Row& row) const
{
    PesavioConfigDto d;
    d.base = baseFromMap(row);
    d.senha = encrypter().decrypt(row.text(u"senha"));
    d.produtoBuffetLivreHabilitado = row.integer(u"produto_buffet_livre_habilitado") == 1;
    return d;
}

std::vector<PesavioConfigDto> PesavioConfigRepositoryLocal::getFull(const QueryOptions& options,
                                                                   const std::function<bool(const PesavioConfigDto&)>& test) const
{
    QStringList condicoes;
    // Placeholders are positional, so conditions and arguments are added in the same order: the
    // caller's first, the id last. With where "config_pesavio.senha = ?" and an id, args holds the
    // caller's value and then the id. A caller's condition has to qualify columns the joined
    // tables share, such as data_hora_deletado.
    QVariantList args = options.whereArgs;
    if (!options.where.isEmpty()) condicoes << options.where;
    if (!options.deleted) condicoes << QStringLiteral("config_pesavio.data_hora_deletado IS NULL");
    if (options.id) {
        condicoes << QStringLiteral("config_pesavio.id_config_pesavio = ?");
        args << *options.id;
    }
    // The product's own id_config_pesavio is the settings row's by the join: selecting it again
    // would give the row two columns of one name.
    QString sql = QStringLiteral(
        "SELECT config_pesavio.*, "
        "pesavio_produto.id_pesavio_produto AS id_pesavio_produto, "
        "pesavio_produto.data_hora_criado AS pesavio_produto_data_hora_criado, "
        "pesavio_produto.data_hora_deletado AS pesavio_produto_data_hora_deletado, "
        "pesavio_produto.data_hora_ultima_alteracao AS pesavio_produto_data_hora_ultima_alteracao, "
        "pesavio_produto.id_produto_vendido AS id_produto_vendido, "
        "pesavio_produto.produto_principal AS produto_principal, "
        "produto.descricao AS descricao_produto "
        "FROM config_pesavio "
        "LEFT JOIN pesavio_produto ON pesavio_produto.id_config_pesavio = config_pesavio.id_config_pesavio "
        "LEFT JOIN produto ON produto.id_produto = pesavio_produto.id_produto_vendido");
    if (!condicoes.isEmpty()) sql += QStringLiteral(" WHERE ") + condicoes.join(QStringLiteral(" AND "));

    auto shared = options.txn ? nullptr : SQFLiteHelper::getDb();
    // Within a transaction the query runs on that transaction's database and so sees its
    // uncommitted writes; the shared one is asked for only without a transaction.
    Database& db = options.txn ? options.txn->db() : *shared;
    std::vector<PesavioConfigDto> out;
    // Maps a settings id to its index in out. An index stays valid when push_back reallocates the
    // vector, which a pointer to the record would not.
    QHash<QString, size_t> posicao;
    QHash<QString, QSet<QString>> chaves;
    db.forEachRow(sql, args, [&](const Row& row) {
        const QString id = row.text(u"id_config_pesavio");
        auto onde = posicao.constFind(id);
        // The join repeats the settings columns for each product. With settings A and products p1
        // and p2, the first row stores position 0 and creates the record, and the second finds
        // position 0 and only adds p2. The size is taken before push_back, so it equals the new
        // record's index.
        if (onde == posicao.constEnd()) {
            onde = posicao.insert(id, out.size());
            out.push_back(fromMap(row));
        }
        const std::optional<QString> chave = row.optText(u"id_pesavio_produto");
        // A settings row without products still gives one row, with the product columns NULL; its
        // record stays, with an empty list.
        if (!chave) return;
        QSet<QString>& vistas = chaves[id];
        // Guards against the same product arriving twice for one settings row: the first
        // occurrence is kept.
        if (vistas.contains(*chave)) return;
        vistas.insert(*chave);
        out[*onde].produtos.push_back(produtos_->fromConfigMap(row));
    });
    // The predicate runs after the folding, so it sees each record with its complete product list.
    // The positions above no longer hold after this erase.
    if (test) std::erase_if(out, [&](const PesavioConfigDto& r) { return !test(r); });
    return out;
}

PesavioProdutoRepositoryLocal::PesavioProdutoRepositoryLocal() = default;
PesavioProdutoRepositoryLocal::~PesavioProdutoRepositoryLocal() = default;

PesavioConfigRepositoryLocal::~PesavioConfigRepositoryLocal() = default;

// The header declares these instantiations extern, so the units that include it rely on the code
// emitted here; dropping one would leave them with unresolved symbols at link time.
template class BaseRepositoryLocal<PesavioConfigDto>;
template class BaseRepositoryLocal<PesavioProdutoDto>;
template class EntityRepositoryLocal<PesavioConfigDto>;
template class ParentTableRepositoryLocal<PesavioConfigDto>;
template class ChildTableRepositoryLocal<PesavioProdutoDto, PesavioConfigDto>;
