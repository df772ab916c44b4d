/*
 * Provides two small schemas for the database tests: an item on its own and an order with lines
 * and add-ons, each as a struct plus a repository that creates its table and maps its rows. The
 * repositories nest through children_, the order's holding the line's and the line's holding the
 * add-on's, so a full read can go from an order down to its add-ons. registerTestTables puts the
 * table creation and the item trigger into CreationBatch slots, so it has to run before the open
 * that creates the file.
 */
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
        // SQLite treats NULLs in a unique index as different from each other, so several items
        // inserted without a codigo can exist side by side.
        batch.add(QStringLiteral("CREATE UNIQUE INDEX item_codigo ON item (codigo)"));
    }
    // Kept apart from create() because triggers go into a trigger step of their own, which runs
    // after the seeds.
    static void createTrigger(Batch& batch)
    {
        // For an item without a valor the condition is NULL, which counts as not true, so the
        // insert passes.
        batch.add(QStringLiteral("CREATE TRIGGER item_insert_validate BEFORE INSERT ON item WHEN NEW.valor < 0 "
                                 "BEGIN SELECT RAISE(ABORT, 'O valor do item não pode ser negativo.'); END"));
    }
    ColumnValues toMap(const ItemDto& r) const override
    {
        // baseToMap gives the columns shared by all tables. The names added here must match those
        // in create().
        ColumnValues m = baseToMap(r.base);
        m.push_back({QStringLiteral("codigo"), r.codigo});
        m.push_back({QStringLiteral("descricao"), r.descricao});
        m.push_back({QStringLiteral("valor"), r.valor});
        return m;
    }
    ItemDto fromMap(const Row& row) const override
    {
        // Filled by position, so the order must follow the fields of ItemDto. Swapping codigo and
        // descricao there would still compile and would exchange the two texts.
        return {baseFromMap(row), row.text(u"codigo"), row.text(u"descricao"), row.real(u"valor")};
    }
    void validate(const ItemDto& r, bool) const override
    {
        // NOT NULL in the table accepts an empty or blank text, so that case has to be caught
        // here.
        if (r.descricao.trimmed().isEmpty()) throw AppException(QStringLiteral("Informe uma descrição para o item."));
    }
};

struct AdicionalDto {
    BaseDtoFields base;
    QString idLinha;
    QString descricao;
    double valor = 0;
    void setParentId(const QString& id)
    {
        // Refused before anything is assigned, so a failed call leaves the previous idLinha in
        // place.
        if (id.isEmpty()) throw AppException(QStringLiteral("Identificador da linha não informado."));
        idLinha = id;
    }
};

struct LinhaDto {
    BaseDtoFields base;
    QString idPedido;
    QString produto;
    // Starts at 1 because the table's CHECK (qtd > 0) would refuse a line left at 0.
    double qtd = 1;
    std::vector<AdicionalDto> adicionais;
    void setParentId(const QString& id)
    {
        if (id.isEmpty()) throw AppException(QStringLiteral("Identificador do pedido não informado."));
        idPedido = id;
    }
};

// idDispositivo, which the repository reads and writes, is inherited from ISincTriggerDto and not
// declared here.
struct PedidoDto : ISincTriggerDto {
    BaseDtoFields base;
    QString cliente;
    std::vector<LinhaDto> linhas;
};

// A line's add-ons: the third level, declared through the bound column table.
class AdicionalRepositoryLocal : public ChildTableRepositoryLocal<AdicionalDto, LinhaDto> {
public:
    static const schema::Bound<AdicionalDto>& table()
    {
        // Built on the first call and then shared by every instance, so the pointer boundTable()
        // returns stays valid for the rest of the program. Each entry ties a column to a member,
        // which is why this class writes no create, toMap or fromMap of its own.
        static const schema::Bound<AdicionalDto> t{
            QStringLiteral("pedido_linha_adicional"),
            schema::withBase<AdicionalDto>(
                QStringLiteral("pedido_linha_adicional"),
                {
                    {QStringLiteral("id_linha"), QStringLiteral("TEXT"),
                     QStringLiteral("NOT NULL REFERENCES pedido_linha (id_pedido_linha) ON UPDATE CASCADE"), &AdicionalDto::idLinha},
                    {QStringLiteral("descricao"), QStringLiteral("TEXT"), QStringLiteral("NOT NULL"), &AdicionalDto::descricao},
                    {QStringLiteral("valor"), QStringLiteral("REAL"), QStringLiteral("NOT NULL CHECK (valor >= 0)"),
                     &AdicionalDto::valor},
                })};
        return t;
    }
    const schema::Bound<AdicionalDto>* boundTable() const override { return &table(); }
    // Returns a reference into the line itself, so add-ons put into the list land directly in
    // their parent.
    std::vector<AdicionalDto>& getItens(LinhaDto& l) const override { return l.adicionais; }
    QString getParentIdColumnName() const override { return QStringLiteral("id_linha"); }
    QString childrenOrderBy() const override { return QStringLiteral("descricao"); }
};

class LinhaRepositoryLocal : public ChildTableRepositoryLocal<LinhaDto, PedidoDto> {
public:
    // Registers the third level. Without it lines would be handled without their add-ons.
    LinhaRepositoryLocal() { children_.push_back(std::make_shared<AdicionalRepositoryLocal>()); }
    QString getTableName() const override { return QStringLiteral("pedido_linha"); }
    void create(Batch& batch) const override
    {
        // A changed order id carries over to its lines through ON UPDATE CASCADE. There is no ON
        // DELETE rule, so with foreign keys on SQLite refuses to delete an order that still has
        // lines.
        batch.add(QStringLiteral("CREATE TABLE pedido_linha (id_pedido_linha TEXT PRIMARY KEY NOT NULL, "
                                 "data_hora_criado TEXT, data_hora_deletado TEXT, data_hora_ultima_alteracao TEXT, "
                                 "id_pedido TEXT NOT NULL REFERENCES pedido (id_pedido) ON UPDATE CASCADE, "
                                 "produto TEXT NOT NULL, qtd REAL NOT NULL CHECK (qtd > 0))"));
        // SQLite does not index the referencing side of a foreign key by itself, and lines are
        // looked up by their order.
        batch.add(QStringLiteral("CREATE INDEX pedido_linha_id_pedido ON pedido_linha (id_pedido)"));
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
        // The last {} is the add-on list. It is not a column of this table and is filled from the
        // child repository.
        return {baseFromMap(row), row.text(u"id_pedido"), row.text(u"produto"), row.real(u"qtd"), {}};
    }
    std::vector<LinhaDto>& getItens(PedidoDto& p) const override { return p.linhas; }
    QString getParentIdColumnName() const override { return QStringLiteral("id_pedido"); }
    QString childrenOrderBy() const override { return QStringLiteral("produto"); }
};

class PedidoRepositoryLocal : public ParentTableRepositoryLocal<PedidoDto> {
public:
    PedidoRepositoryLocal() { children_.push_back(std::make_shared<LinhaRepositoryLocal>()); }
    QString getTableName() const override { return QStringLiteral("pedido"); }
    void create(Batch& batch) const override
    {
        batch.add(QStringLiteral("CREATE TABLE pedido (id_pedido TEXT PRIMARY KEY NOT NULL, "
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
        // linhas stays empty here. A row holds only the order's own columns, and getFull adds the
        // lines.
        PedidoDto p;
        p.base = baseFromMap(row);
        p.cliente = row.text(u"cliente");
        p.idDispositivo = row.text(u"id_dispositivo");
        return p;
    }
    std::vector<PedidoDto> getFull(const QueryOptions& options = {},
                                   const std::function<bool(const PedidoDto&)>& test = {}) const override
    {
        return queryWithChildren(options, test);
    }
};

// The order's three tables, each created on its own.
inline void createPedidoTables(Batch& b)
{
    // create() makes one table and does not go through children_, so each level has to be called.
    PedidoRepositoryLocal().create(b);
    LinhaRepositoryLocal().create(b);
    AdicionalRepositoryLocal().create(b);
}

// Creates the test tables through the real creation path, in two free slots.
inline void registerTestTables()
{
    // These calls replace whatever the slots held. Table and trigger steps are numbered
    // separately, and the trigger needs the item table from slot 85.
    CreationBatch::setTableStep(85, [](Batch& b) { ItemRepositoryLocal().create(b); });
    CreationBatch::setTableStep(86, &createPedidoTables);
    CreationBatch::setTriggerStep(37, [](Batch& b) { ItemRepositoryLocal::createTrigger(b); });
}
