#pragma once

#include "shared/repositories/parent_table_repository_local.h"
#include "shared/repositories/single_table_repository_local.h"

// A small catalogue item (single table) and an order with its lines (parent and child).

struct ItemDto {
    BaseDtoFields base;
    QString codigo;
    QString descricao;
    double valor = 0;
};

class ItemRepositoryLocal : public SingleTableRepositoryLocal<ItemDto> {
public:
    QString getTableName() const override { return QStringLiteral("item"); }
    void create(Batch& batch) const override
    {
        batch.add(QStringLiteral("CREATE TABLE item (id_item TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, "
                                 "data_hora_deletado TEXT, data_hora_ultima_alteracao TEXT, codigo TEXT, "
                                 "descricao TEXT NOT NULL, valor REAL)"));
        batch.add(QStringLiteral("CREATE UNIQUE INDEX item_codigo ON item (codigo)"));
    }
    static void createTrigger(Batch& batch)
    {
        batch.add(QStringLiteral("CREATE TRIGGER item_insert_validate BEFORE INSERT ON item WHEN NEW.valor < 0 "
                                 "BEGIN SELECT RAISE(ABORT, 'O valor do item não pode ser negativo.'); END"));
    }
    ColumnValues toMap(const ItemDto& r) const override
    {
        ColumnValues m = baseToMap(r.base);
        m.push_back({QStringLiteral("codigo"), r.codigo});
        m.push_back({QStringLiteral("descricao"), r.descricao});
        m.push_back({QStringLiteral("valor"), r.valor});
        return m;
    }
    ItemDto fromMap(const Row& row) const override
    {
        return {baseFromMap(row), row.text(u"codigo"), row.text(u"descricao"), row.real(u"valor")};
    }
    void validate(const ItemDto& r, bool) const override
    {
        if (r.descricao.trimmed().isEmpty()) throw AppException(QStringLiteral("Informe uma descrição para o item."));
    }
};

struct LinhaDto {
    BaseDtoFields base;
    QString idPedido;
    QString produto;
    double qtd = 1;
    void setParentId(const QString& id)
    {
        if (id.isEmpty()) throw AppException(QStringLiteral("Identificador do pedido não informado."));
        idPedido = id;
    }
};

struct PedidoDto : ISincTriggerDto {
    BaseDtoFields base;
    QString cliente;
    std::vector<LinhaDto> linhas;
};

class LinhaRepositoryLocal : public ChildTableRepositoryLocal<LinhaDto, PedidoDto> {
public:
    QString getTableName() const override { return QStringLiteral("pedido_linha"); }
    void create(Batch& batch) const override
    {
        batch.add(QStringLiteral("CREATE TABLE pedido_linha (id_pedido_linha TEXT PRIMARY KEY NOT NULL, "
                                 "data_hora_criado TEXT, data_hora_deletado TEXT, data_hora_ultima_alteracao TEXT, "
                                 "id_pedido TEXT NOT NULL REFERENCES pedido (id_pedido) ON UPDATE CASCADE, "
                                 "produto TEXT NOT NULL, qtd REAL NOT NULL CHECK (qtd > 0))"));
    }
    ColumnValues toMap(const LinhaDto& r) const override
    {
        ColumnValues m = baseToMap(r.base);
        m.push_back({QStringLiteral("id_pedido"), r.idPedido});
        m.push_back({QStringLiteral("produto"), r.produto});
        m.push_back({QStringLiteral("qtd"), r.qtd});
        return m;
    }
    LinhaDto fromMap(const Row& row) const override
    {
        return {baseFromMap(row), row.text(u"id_pedido"), row.text(u"produto"), row.real(u"qtd")};
    }
    std::vector<LinhaDto>& getItens(PedidoDto& p) const override { return p.linhas; }
};

class PedidoRepositoryLocal : public ParentTableRepositoryLocal<PedidoDto> {
public:
    PedidoRepositoryLocal() { children_.push_back(linhas_); }
    QString getTableName() const override { return QStringLiteral("pedido"); }
    void create(Batch& batch) const override
    {
        createWithChildren(batch, QStringLiteral("CREATE TABLE pedido (id_pedido TEXT PRIMARY KEY NOT NULL, "
                                                 "data_hora_criado TEXT, data_hora_deletado TEXT, "
                                                 "data_hora_ultima_alteracao TEXT, cliente TEXT, id_dispositivo TEXT)"));
    }
    ColumnValues toMap(const PedidoDto& r) const override
    {
        ColumnValues m = baseToMap(r.base);
        m.push_back({QStringLiteral("cliente"), r.cliente});
        m.push_back({QStringLiteral("id_dispositivo"), r.idDispositivo});
        return m;
    }
    PedidoDto fromMap(const Row& row) const override
    {
        PedidoDto p;
        p.base = baseFromMap(row);
        p.cliente = row.text(u"cliente");
        p.idDispositivo = row.text(u"id_dispositivo");
        return p;
    }
    std::vector<PedidoDto> getFull(const QueryOptions& options = {},
                                   const std::function<bool(const PedidoDto&)>& test = {}) const override
    {
        auto pedidos = runQuery(options, {}, [this](const Row& row) { return fromMap(row); });
        std::vector<PedidoDto> out;
        for (PedidoDto& p : pedidos) {
            QueryOptions o;
            o.where = QStringLiteral("id_pedido = ?");
            o.whereArgs = {p.base.id.value_or(QString())};
            o.orderBy = QStringLiteral("produto");
            o.txn = options.txn;
            o.deleted = options.deleted;
            p.linhas = linhas_->getAll(o);
            if (!test || test(p)) out.push_back(std::move(p));
        }
        return out;
    }

private:
    class Linhas : public LinhaRepositoryLocal {
    public:
        std::vector<LinhaDto> getAll(const QueryOptions& o) const
        {
            return runQuery(o, {}, [this](const Row& row) { return fromMap(row); });
        }
    };
    std::shared_ptr<Linhas> linhas_ = std::make_shared<Linhas>();
};

// Creates the test tables through the real creation path, in two free slots.
inline void registerTestTables()
{
    CreationBatch::setTableStep(85, [](Batch& b) { ItemRepositoryLocal().create(b); });
    CreationBatch::setTableStep(86, [](Batch& b) { PedidoRepositoryLocal().create(b); });
    CreationBatch::setTriggerStep(37, [](Batch& b) { ItemRepositoryLocal::createTrigger(b); });
}
