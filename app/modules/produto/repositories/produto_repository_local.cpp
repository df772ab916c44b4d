/*
 * Reads products from SQLite with their unit, group, subgroup, barcodes, platform prices and
 * printing point, and writes them back. A read builds one SELECT whose column order is the enum P,
 * maps each row through Leitor and a cache that lives for that read, then lerFilhos adds barcodes
 * and prices from two more statements, matching them by product id. A product can also be mapped
 * from a Row that carries its child lists as JSON, which LeitorJson parses. Saves retire prices of
 * platforms no longer offered before the parent class writes, and read the scale code back
 * afterwards.
 */
#include "modules/produto/repositories/produto_repository_local.h"

#include <array>
#include <atomic>
#include <deque>
#include <type_traits>

#include <QByteArray>
#include <QHash>

#include "modules/produto/repositories/prod_cod_barras_repository_local.h"
#include "modules/produto/repositories/prod_preco_plataforma_repository_local.h"
#include "modules/produto/repositories/produto_schema.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/sqflite/cursor_reader.h"
#include "shared/sqflite/cursor_time.h"
#include "shared/sqflite/table_schema.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// The columns of the product query, in order; `P` reads them by position first.
enum P : int {
    // A value here is at once the index into kColunas, the column's position in the SELECT and the
    // position a cursor is read at: pIdProduto is 0, pIdProdUnidade is 1. A new column goes in at
    // the same place in both lists, or the columns after it are read as their neighbours. pCount
    // stays last because it sizes the arrays.
    pIdProduto,
    pIdProdUnidade,
    pIdProdGrupo,
    pIdProdSubgrupo,
    pDataHoraCriado,
    pDataHoraDeletado,
    pDataHoraUltimaAlteracao,
    pDescricao,
    pQtdEstoque,
    pQtdEstoqueMinimo,
    pPrecoCusto,
    pOutrosCustos,
    pMargem,
    pProducaoPropria,
    pProdutoFinanceiro,
    pPrecoVenda,
    pNcm,
    pCest,
    pCstIcms,
    pCstPisCofins,
    pExTipi,
    pOrigemMercadoria,
    pPAliqEfetIcms,
    pPRedBcEfetIcms,
    pCodigoProduto,
    pCodigoBalanca,
    pCodigoBalancaHabilitado,
    pVendidoNoIfood,
    pIdProdutoIfood,
    pVendidoNoCatalogo,
    pDescricaoDetalhada,
    pLimiteSabores,
    pFormaCalculoMultissabor,
    pTipoProdutoComposicao,
    pExibidoNoMenuDigital,
    pIngredientes,
    pModoPreparo,
    pUnidadeCriado,
    pUnidadeDeletado,
    pUnidadeAlterado,
    pUnidadeDescricao,
    pUnidadeCasas,
    pUnidadePesada,
    pGrupoCriado,
    pGrupoDeletado,
    pGrupoAlterado,
    pGrupoDescricao,
    pGrupoIfood,
    pSubgrupoCriado,
    pSubgrupoDeletado,
    pSubgrupoAlterado,
    pSubgrupoDescricao,
    pSubgrupoIfood,
    pCodigosBarras,
    pPlataformas,
    pPontoId,
    pPontoCriado,
    pPontoDeletado,
    pPontoAlterado,
    pPontoDescricao,
    pPontoServidor,
    pPontoPorta,
    pPontoBobina,
    pPontoColunas,
    pPontoFonte,
    pPontoHabilitada,
    pPontoKds,
    pPontoKdsVinculacao,
    pCount
};

// How one column of the product query is written. The alias is also the name a Row is searched by,
// so changing it affects rows mapped by name as well as the SQL.
struct Coluna {
    const char16_t* alias;
    const char16_t* expr;  // null: produto's column of that name
};

// Indexed by P. Extra entries do not compile, but a missing one does: it leaves a null alias at
// the end and shifts what follows the gap, so the order has to be checked against the enum by
// hand. Columns of joined tables need their own alias, because names such as descricao and
// data_hora_criado exist in several of the tables.
constexpr Coluna kColunas[pCount] = {
    {u"id_produto", nullptr},
    {u"id_prod_unidade", nullptr},
    {u"id_prod_grupo", nullptr},
    {u"id_prod_subgrupo", nullptr},
    {u"data_hora_criado", nullptr},
    {u"data_hora_deletado", nullptr},
    {u"data_hora_ultima_alteracao", nullptr},
    {u"descricao", nullptr},
    {u"qtd_estoque", nullptr},
    {u"qtd_estoque_minimo", nullptr},
    {u"preco_custo", nullptr},
    {u"outros_custos", nullptr},
    {u"margem", nullptr},
    {u"producao_propria", nullptr},
    {u"produto_financeiro", nullptr},
    {u"preco_venda", nullptr},
    {u"ncm", nullptr},
    {u"cest", nullptr},
    {u"cst_icms", nullptr},
    {u"cst_pis_cofins", nullptr},
    {u"ex_tipi", nullptr},
    {u"origem_mercadoria", nullptr},
    {u"p_aliq_efet_icms", nullptr},
    {u"p_red_bc_efet_icms", nullptr},
    {u"codigo_produto", nullptr},
    {u"codigo_produto_balanca_etiquetadora", nullptr},
    {u"codigo_produto_balanca_etiquetadora_habilitado", nullptr},
    {u"vendido_no_ifood", nullptr},
    {u"id_produto_ifood", nullptr},
    {u"vendido_no_catalogo", nullptr},
    {u"descricao_detalhada", nullptr},
    {u"limite_sabores", nullptr},
    {u"forma_calculo_multissabor", nullptr},
    {u"tipo_produto_composicao", nullptr},
    {u"exibido_no_menu_digital", nullptr},
    {u"ingredientes", nullptr},
    {u"modo_preparo", nullptr},
    {u"unidade_data_hora_criado", u"prod_unidade.data_hora_criado"},
    {u"unidade_data_hora_deletado", u"prod_unidade.data_hora_deletado"},
    {u"unidade_data_hora_ultima_alteracao", u"prod_unidade.data_hora_ultima_alteracao"},
    {u"unidade_descricao", u"prod_unidade.descricao"},
    {u"unidade_numero_casas_decimais", u"prod_unidade.numero_casas_decimais"},
    {u"unidade_pesada_no_caixa", u"prod_unidade.pesada_no_caixa"},
    {u"grupo_data_hora_criado", u"prod_grupo.data_hora_criado"},
    {u"grupo_data_hora_deletado", u"prod_grupo.data_hora_deletado"},
    {u"grupo_data_hora_ultima_alteracao", u"prod_grupo.data_hora_ultima_alteracao"},
    {u"grupo_descricao", u"prod_grupo.descricao"},
    {u"id_prod_grupo_ifood", u"prod_grupo.id_prod_grupo_ifood"},
    {u"subgrupo_data_hora_criado", u"prod_subgrupo.data_hora_criado"},
    {u"subgrupo_data_hora_deletado", u"prod_subgrupo.data_hora_deletado"},
    {u"subgrupo_data_hora_ultima_alteracao", u"prod_subgrupo.data_hora_ultima_alteracao"},
    {u"subgrupo_descricao", u"prod_subgrupo.descricao"},
    {u"subgrupo_id_prod_subgrupo_ifood", u"prod_subgrupo.id_prod_subgrupo_ifood"},
    {u"codigos_barras",
     u"(SELECT json_group_array(json_object('codigo_barras_value', b.codigo_barra, 'codigo_barras_id', "
     u"b.id_prod_cod_barras, 'codigo_barras_data_criado', COALESCE(b.data_hora_criado, 'NULL'), "
     u"'codigo_barras_data_deletado', COALESCE(b.data_hora_deletado, 'NULL'), 'codigo_barras_data_alterado', "
     u"COALESCE(b.data_hora_ultima_alteracao, 'NULL'))) FROM prod_cod_barras b WHERE b.id_produto = produto.id_produto "
     u"AND b.data_hora_deletado IS NULL)"},
    {u"plataformas", nullptr},  // built per query: the deleted filter depends on it
    {u"id_config_ponto_impressao", u"config_ponto_impressao.id_config_ponto_impressao"},
    {u"ponto_impressao_data_hora_criado", u"config_ponto_impressao.data_hora_criado"},
    {u"ponto_impressao_data_hora_deletado", u"config_ponto_impressao.data_hora_deletado"},
    {u"ponto_impressao_data_hora_ultima_alteracao", u"config_ponto_impressao.data_hora_ultima_alteracao"},
    {u"ponto_impressao_descricao", u"config_ponto_impressao.descricao"},
    {u"ponto_impressao_servidor", u"config_ponto_impressao.servidor"},
    {u"ponto_impressao_porta", u"config_ponto_impressao.porta"},
    {u"ponto_impressao_tamanho_bobina_impressora", u"config_ponto_impressao.tamanho_bobina_impressora"},
    {u"ponto_impressao_numero_colunas", u"config_ponto_impressao.numero_colunas"},
    {u"ponto_impressao_aumentar_fonte_impressao", u"config_ponto_impressao.aumentar_fonte_impressao"},
    {u"ponto_impressao_impressao_habilitada", u"config_ponto_impressao.impressao_habilitada"},
    {u"ponto_impressao_monitor_kds_habilitado", u"config_ponto_impressao.monitor_kds_habilitado"},
    {u"ponto_impressao_monitor_kds_id_vinculacao", u"config_ponto_impressao.monitor_kds_id_vinculacao"},
};

// The subquery that gives a product's platform prices as one JSON array, tied to the outer row by
// produto.id_produto. With `deleted` the retired prices come too; without it the extra condition
// leaves them out.
QString plataformasSql(bool deleted)
{
    // Missing times are written as the text 'NULL', which ProdutoCacheLeitura::hora turns back
    // into no time. A product without prices gives "[]" and not SQL NULL, since json_group_array
    // aggregates zero rows to an empty array. The object keys are looked up by these exact names
    // in mapearProduto, so the two must change together.
    return QStringLiteral(
               "(SELECT json_group_array(json_object('id_prod_preco_plataforma', pp.id_prod_preco_plataforma, "
               "'prod_preco_plataforma_data_criado', COALESCE(pp.data_hora_criado, 'NULL'), "
               "'prod_preco_plataforma_data_alterado', COALESCE(pp.data_hora_ultima_alteracao, 'NULL'), "
               "'prod_preco_plataforma_data_deletado', COALESCE(pp.data_hora_deletado, 'NULL'), 'plataforma_venda', "
               "pp.plataforma_venda, 'prod_preco_plataforma_preco_venda', pp.preco_venda)) FROM prod_preco_plataforma pp "
               "WHERE pp.id_produto = produto.id_produto") +
           (deleted ? QString() : QStringLiteral(" AND pp.data_hora_deletado IS NULL")) + QLatin1Char(')');
}

// "FROM produto <fixed joins>": the products a query can see.
const QString& fromProduto()
{
    // The inner joins drop a product whose unit, group or subgroup row is not there, while the
    // left join keeps a product that has no printing point and gives NULL for its columns. Reads
    // of stock and the id subselects use this same text, so they agree with a full read on which
    // products exist.
    static const QString from = QStringLiteral(
        " FROM produto INNER JOIN prod_unidade ON prod_unidade.id_prod_unidade = produto.id_prod_unidade "
        "INNER JOIN prod_grupo ON prod_grupo.id_prod_grupo = produto.id_prod_grupo "
        "INNER JOIN prod_subgrupo ON prod_subgrupo.id_prod_subgrupo = produto.id_prod_subgrupo "
        "LEFT JOIN config_ponto_impressao ON config_ponto_impressao.id_config_ponto_impressao = "
        "produto.id_config_ponto_impressao");
    return from;
}

// "SELECT <columns> FROM produto <fixed joins>" with the child lists as JSON, per value of the
// deleted flag; `semFilhos` leaves both lists NULL (read apart, below).
const QString& selectProduto(bool deleted, bool semFilhos = false)
{
    // Writes the select list in enum order. The test for the empty lists comes first, as the
    // platform column would otherwise always get its subquery. It then takes the platform SQL, a
    // column's own expression, or produto's column of the alias: position 0 becomes
    // "produto.id_produto", pUnidadeDescricao becomes "prod_unidade.descricao AS
    // unidade_descricao".
    static const auto build = [](bool comDeletados, bool vazios) {
        QStringList cols;
        for (int i = 0; i < pCount; ++i) {
            const QString alias = QString::fromUtf16(kColunas[i].alias);
            if (vazios && (i == pPlataformas || i == pCodigosBarras)) cols << QStringLiteral("NULL AS ") + alias;
            else if (i == pPlataformas) cols << plataformasSql(comDeletados) + QStringLiteral(" AS plataformas");
            else if (kColunas[i].expr) cols << QString::fromUtf16(kColunas[i].expr) + QStringLiteral(" AS ") + alias;
            else cols << QStringLiteral("produto.") + alias;
        }
        return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + fromProduto();
    };
    // The four texts are built together on the first call and kept, so later calls return a
    // reference without joining strings. Initialising function statics is thread-safe in C++, so
    // the first call may come from several threads at once.
    static const QString semDeletados = build(false, false);
    static const QString comDeletados = build(true, false);
    static const QString semDeletadosSemFilhos = build(false, true);
    static const QString comDeletadosSemFilhos = build(true, true);
    if (semFilhos) return deleted ? comDeletadosSemFilhos : semDeletadosSemFilhos;
    return deleted ? comDeletados : semDeletados;
}


// Reads the query's columns by position, or by name for a row shaped otherwise.
const std::array<QString, pCount>& aliases()
{
    // Converted once per process: a lookup by name would otherwise build a QString for each column
    // of each row. Leitor keeps a reference to this array, which stays valid because it is static.
    static const std::array<QString, pCount> nomes = [] {
        std::array<QString, pCount> out;
        for (int i = 0; i < pCount; ++i) out[i] = QString::fromUtf16(kColunas[i].alias);
        return out;
    }();
    return nomes;
}

}  // namespace

// Values that repeat across the rows of one query: the times (a unit's, a group's, a batch of
// saves) and the unit, group, subgroup and tax situations most products share. Each is read
// once; the keys are the stored UTF-8 texts.
class ProdutoCacheLeitura {
public:
    // "NULL" (what the child lists write for none) and an empty text are no time.
    std::optional<QDateTime> hora(QByteArrayView texto)
    {
        // The text "NULL" has to be caught before parsing, since the child lists carry it in place
        // of a real null. A null view is empty too, so it also ends here as no time.
        if (texto.isEmpty() || texto == QByteArrayView("NULL")) return std::nullopt;
        return horas_.texto(texto);
    }
    std::optional<QDateTime> hora(const QVariant& value)
    {
        if (value.isNull()) return std::nullopt;
        // A text goes on to the byte version, so a time read from a Row and the same time read
        // from a cursor share one cache entry. Values of other types have no stored text to use as
        // a key and are converted directly.
        if (value.typeId() != QMetaType::QString) return DbTime::fromVariant(value);
        return hora(QByteArrayView(value.toString().toUtf8()));
    }

    // Records by key, the last one asked for at hand: consecutive rows mostly share it.
    template <typename T>
    class Lembrados {
    public:
        // The record under `chave`, built by `ler` the first time. A key that is a view of the
        // statement's row is copied before it is kept.
        template <typename Ler>
        const T& lembrar(QByteArrayView chave, Ler&& ler)
        {
            // A run of rows with the same key costs one comparison and no hashing. The test of
            // `ultimo_` is needed before the first record, when the remembered key is still empty
            // and an empty `chave` would equal it.
            if (ultimo_ && chave == QByteArrayView(ultimaChave_)) return *ultimo_;
            // The raw-data key borrows the caller's bytes for the lookup alone, so a hit allocates
            // nothing. On a miss `ler` runs before the insert takes place: if it throws, the table
            // keeps no half-made entry and the next row with that key tries again.
            auto it = tabela_.find(QByteArray::fromRawData(chave.data(), chave.size()));
            if (it == tabela_.end()) it = tabela_.insert(QByteArray(chave.data(), chave.size()), ler());
            return guardar(it);
        }
        // `valor` in place of the record under `chave`.
        const T& substituir(QByteArrayView chave, T valor) { return guardar(tabela_.insert(chave.toByteArray(), std::move(valor))); }

    private:
        const T& guardar(typename QHash<QByteArray, T>::iterator it)
        {
            // The copied key shares its bytes with the one in the table, so remembering it is
            // cheap. Key and pointer are set together here for both lookups and replacements;
            // setting one without the other would hand out the wrong record on the next call.
            ultimaChave_ = it.key();
            ultimo_ = &*it;  // valid until the next insert, which sets it again
            return *ultimo_;
        }

        QHash<QByteArray, T> tabela_;
        QByteArray ultimaChave_;
        const T* ultimo_ = nullptr;
    };

    // A code many products share (an NCM, a CEST), converted once per read and shared by them;
    // past a few thousand distinct codes the rest are converted each.
    QString codigo(QByteArrayView texto)
    {
        // Products with the same code get QStrings that share one buffer, which saves memory over
        // a large catalogue. The limit of 4096 stops insertion, not lookup: codes already kept are
        // still found, and a further new code is converted for its own product and not remembered.
        const auto it = codigos_.constFind(QByteArray::fromRawData(texto.data(), texto.size()));
        if (it != codigos_.constEnd()) return *it;
        QString lido = QString::fromUtf8(texto);
        if (codigos_.size() < 4096) codigos_.insert(QByteArray(texto.data(), texto.size()), lido);
        return lido;
    }

    // One record per id: a mutable read copies it into each product, a read-only one hands it
    // to all of them.
    struct Subgrupo {
        QByteArray idGrupo;  // the product's group, which the subgroup record carries
        std::shared_ptr<ProdSubgrupoDto> subgrupo;
    };
    // The first three tables are keyed by record id and hold shared pointers, so a record handed
    // to products outlives the cache. The two tax tables hold plain pointers to the entries
    // getByCodigo refers to, which the cache does not own.
    Lembrados<std::shared_ptr<ProdUnidadeDto>> unidades;
    Lembrados<std::shared_ptr<ProdGrupoDto>> grupos;
    Lembrados<Subgrupo> subgrupos;
    Lembrados<const SituacaoTributariaIcmsDto*> icms;
    Lembrados<const SituacaoTributariaPisCofinsDto*> pisCofins;

private:
    DbTime::CacheHoras horas_;
    QHash<QByteArray, QString> codigos_;
};

namespace {

// Reads the query's columns: from a Row by name (looked for first where the query puts it, so a
// row shaped otherwise still reads), or from the statement's cursor by position.
template <typename Fonte>
class Leitor {
public:
    // Chosen at compile time, so the cursor version contains no lookup by name and the Row version
    // calls no cursor function. The two must give the same result for the same stored value, as
    // mapearProduto is written once for both.
    static constexpr bool kCursor = std::is_same_v<Fonte, RowCursor>;

    // Keeps references to the row and the cache, so both must outlive the reader. It is meant for
    // one row at a time: mapearProduto makes a new one for each, which also drops the text copies
    // held for the previous row.
    Leitor(const Fonte& row, ProdutoCacheLeitura& cache) : row_(row), cache_(cache), nomes_(aliases()) {}
    QVariant operator[](P p) const
    {
        if constexpr (kCursor) {
            return row_.value(p);
        } else {
            // The position is passed along with the name, as the place to look first. A column the
            // row does not have reads as a null QVariant, so a narrower row gives absent values
            // instead of an error.
            const QVariant* v = row_.find(nomes_[p], p);
            return v ? *v : QVariant();
        }
    }
    std::optional<QString> text(P p) const
    {
        if constexpr (kCursor) return row_.optText(p);
        const QVariant v = (*this)[p];
        if (v.isNull()) return std::nullopt;
        return v.toString();
    }
    double real(P p) const
    {
        if constexpr (kCursor) return row_.real(p);
        const QVariant v = (*this)[p];
        // NULL becomes 0 here, unlike in text() and integer(), so amounts and quantities cannot
        // tell a missing value from a stored zero.
        return v.isNull() ? 0 : v.toDouble();
    }
    std::optional<int> integer(P p) const
    {
        if constexpr (kCursor) {
            // The null test comes first because the result has to keep NULL apart from 0: a
            // missing scale code is not code 0.
            if (row_.isNull(p)) return std::nullopt;
            return static_cast<int>(row_.integer(p));
        }
        const QVariant v = (*this)[p];
        if (v.isNull()) return std::nullopt;
        return static_cast<int>(v.toLongLong());
    }
    bool flag(P p) const
    {
        // Just the value 1 counts as true. NULL, 0 and any other number such as 2 give false.
        if constexpr (kCursor) return static_cast<int>(row_.integer(p, 0)) == 1;  // NULL as 0
        return integer(p) == 1;
    }
    std::optional<QDateTime> time(P p) const
    {
        if constexpr (kCursor) {
            // utf8() gives a null view both for NULL and for a value not stored as text, so the
            // two are told apart by isNull. A non-text value falls through to the QVariant path
            // below, where DbTime converts it.
            const QByteArrayView texto = row_.utf8(p);
            if (!texto.isNull()) return cache_.hora(texto);
            if (row_.isNull(p)) return std::nullopt;
        }
        return cache_.hora((*this)[p]);
    }
    // text(p) for a column whose values repeat along the rows.
    std::optional<QString> codigo(P p)
    {
        // A null view means the column is NULL, since utf8() here converts other values to text.
        // An empty text is not null and comes back as an empty string.
        const QByteArrayView texto = utf8(p);
        if (texto.isNull()) return std::nullopt;
        return cache_.codigo(texto);
    }
    // The column's text as UTF-8: a view of the statement's row for the cursor (valid until it
    // moves), else a copy kept here. Null for a value that is not a text.
    QByteArrayView utf8(P p)
    {
        if constexpr (kCursor) {
            const QByteArrayView texto = row_.utf8(p);
            // Returns at once for a text or for NULL. A number goes on to be converted below, so
            // an id or code stored as an integer still gets usable bytes, though at the cost of a
            // copy.
            if (!texto.isNull() || row_.isNull(p)) return texto;
        }
        const QVariant v = (*this)[p];
        if (v.isNull()) return {};
        copias_.push_back(v.toString().toUtf8());
        return QByteArrayView(copias_.back().constData(), copias_.back().size());
    }

private:
    const Fonte& row_;
    ProdutoCacheLeitura& cache_;
    const std::array<QString, pCount>& nomes_;
    std::deque<QByteArray> copias_;  // a deque: views of earlier copies stay valid
};

// One value of the flat objects the child aggregates give: text, number or null. A text is kept
// as the bytes between its quotes and decoded only when asked for.
struct ValorJson {
    // A default value is null, which is what a field that is absent from the object reads as.
    // `valor` is filled for numbers and for true and false; for a text it stays 0, so a caller
    // checks numero() before using it.
    enum class Tipo : quint8 { nulo, texto, numero };
    Tipo tipo = Tipo::nulo;
    bool escapado = false;  // `bruto` still has escapes to decode
    QByteArrayView bruto;   // a text's bytes, or a number as written
    double valor = 0;

    bool nulo() const { return tipo == Tipo::nulo; }
    bool numero() const { return tipo == Tipo::numero; }
    // The decoded text; a number as written; empty for null.
    QString texto() const;
};

// One message for every malformed JSON text. Being marked noreturn lets the parsers call it in the
// middle of a function without a return value after it.
[[noreturn]] void falhaJson() { throw AppException(QStringLiteral("Erro ao converter valores.")); }

// Accepts form feed and vertical tab besides the four blanks JSON itself allows.
bool espacoJson(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The value of one hexadecimal digit in either case, for example 'c' gives 12, or -1 for a
// character that is not one.
int hexJson(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text of a JSON string's contents (between the quotes), escapes decoded.
QString decodificarJson(QByteArrayView s)
{
    QString out;
    qsizetype i = 0;
    while (i < s.size()) {
        qsizetype j = i;
        while (j < s.size() && s[j] != '\\') ++j;
        out += QString::fromUtf8(s.sliced(i, j - i));
        if (j >= s.size()) break;
        // A backslash with nothing after it would make the next read go past the end, so it fails
        // the whole text.
        if (j + 1 >= s.size()) falhaJson();
        const char e = s[j + 1];
        i = j + 2;
        switch (e) {
        case '"': out += u'"'; break;
        case '\\': out += u'\\'; break;
        case '/': out += u'/'; break;
        case 'b': out += u'\b'; break;
        case 'f': out += u'\f'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'u': {
            // By now `i` stands after the letter u, and four digits must remain. Each one shifts
            // the earlier ones by 16: 00e9 goes through 0, 0, 14 and ends at 14 * 16 + 9 = 233,
            // the code unit of é.
            if (i + 4 > s.size()) falhaJson();
            int code = 0;
            for (int k = 0; k < 4; ++k) {
                const int h = hexJson(s[i + k]);
                if (h < 0) falhaJson();
                code = code * 16 + h;
            }
            out += QChar(static_cast<char16_t>(code));  // a surrogate pair comes as two escapes
            i += 4;
            break;
        }
        default: falhaJson();
        }
    }
    return out;
}

QString ValorJson::texto() const
{
    // The escape flag set while scanning decides the path: most texts go straight through the
    // UTF-8 conversion. A number comes back as it was written, so 10.50 keeps its final zero.
    if (tipo == Tipo::nulo) return {};
    return escapado ? decodificarJson(bruto) : QString::fromUtf8(bruto);
}

// Reads the JSON arrays of flat objects that json_group_array(json_object(...)) writes, straight
// from SQLite's UTF-8 text: one pass, no tree, no copy of a text that is not asked for. A text
// that is not such an array fails the read.
class LeitorJson {
public:
    using Campos = std::vector<std::pair<QByteArrayView, ValorJson>>;

    // Holds a view, not a copy: the text must stay alive and unchanged while forEachObject runs.
    // The position is not reset, so one reader serves one pass.
    explicit LeitorJson(QByteArrayView text) : s_(text) {}

    // Calls `onObject` with the fields of each object, in order.
    template <typename Fn>
    void forEachObject(Fn&& onObject)
    {
        skip();
        expect('[');
        skip();
        // An empty array ends the read without calling `onObject`. The check is needed because the
        // loop below demands an opening brace at once.
        if (peek() == ']') return;
        // One vector serves all the objects and is cleared before each, so its room is reused.
        // What the callback receives is therefore valid during that call alone, and a value to be
        // kept must be turned into a text, number or time there.
        Campos campos;
        campos.reserve(8);
        for (;;) {
            skip();
            expect('{');
            campos.clear();
            skip();
            if (peek() != '}') {
                for (;;) {
                    skip();
                    const QByteArrayView key = chave();
                    skip();
                    expect(':');
                    skip();
                    campos.emplace_back(key, value());
                    skip();
                    // After a comma the loop goes back to reading a key, so a trailing comma as in
                    // {"a":1,} fails on the missing quote. Without a comma the object has to
                    // close, which expect('}') checks.
                    if (peek() == ',') {
                        ++i_;
                        continue;
                    }
                    break;
                }
            }
            expect('}');
            onObject(std::as_const(campos));
            skip();
            // Works as for the fields: a comma promises another object, so [{},] fails at the next
            // expect('{'). By this point `onObject` has already run for the earlier objects, so a
            // malformed text can fail after some of its records were taken.
            if (peek() == ',') {
                ++i_;
                continue;
            }
            expect(']');
            return;
        }
    }

private:
    // The end of the text reads as a zero character, which equals none of the characters the
    // callers look for. A truncated text thus falls through to expect(), which throws.
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    void skip()
    {
        while (i_ < s_.size() && espacoJson(s_[i_])) ++i_;
    }
    void expect(char c)
    {
        if (i_ >= s_.size() || s_[i_] != c) falhaJson();
        ++i_;
    }
    // A string's contents, from its opening quote to past its closing one.
    QByteArrayView string(bool& escapado)
    {
        // Finds the end of the string without decoding it. In "a\"b" the backslash sets the flag
        // and the quote after it is stepped over, so the view holds a\"b with its escape and the
        // last quote ends it.
        expect('"');
        const qsizetype from = i_;
        escapado = false;
        while (i_ < s_.size() && s_[i_] != '"') {
            if (s_[i_] == '\\') {
                escapado = true;
                ++i_;  // the escaped character is never the end
            }
            ++i_;
        }
        // Covers both a missing closing quote and a backslash as the last byte, which moves the
        // position one past the end. It must come before the slice, which needs the range to lie
        // within the text.
        if (i_ >= s_.size()) falhaJson();
        const QByteArrayView out = s_.sliced(from, i_ - from);
        ++i_;
        return out;
    }
    // A key as a view of the text when it has no escape (the keys of our own objects), else
    // decoded once and kept here while the read lasts.
    QByteArrayView chave()
    {
        // A decoded key has no bytes in the original text to point at, so it needs storage that
        // lasts as long as the views in Campos.
        bool escapado = false;
        const QByteArrayView key = string(escapado);
        if (!escapado) return key;
        chavesDecodificadas_.push_back(decodificarJson(key).toUtf8());
        return QByteArrayView(chavesDecodificadas_.back().constData(), chavesDecodificadas_.back().size());
    }
    ValorJson value()
    {
        ValorJson v;
        // A quote means text; anything else is taken as a bare word up to a comma, a closing
        // bracket or a blank. Nested objects and arrays are not supported: [1 as a word does not
        // convert to a number, so such a value fails the read.
        if (peek() == '"') {
            v.tipo = ValorJson::Tipo::texto;
            v.bruto = string(v.escapado);
            return v;
        }
        const qsizetype from = i_;
        while (i_ < s_.size() && s_[i_] != ',' && s_[i_] != '}' && s_[i_] != ']' && !espacoJson(s_[i_])) ++i_;
        const QByteArrayView word = s_.sliced(from, i_ - from);
        if (word == QByteArrayView("null")) return v;
        v.tipo = ValorJson::Tipo::numero;
        v.bruto = word;
        // Booleans become the numbers 1 and 0, with `bruto` still holding the word, so texto() on
        // one gives "true" or "false".
        if (word == QByteArrayView("true") || word == QByteArrayView("false")) {
            v.valor = word == QByteArrayView("true") ? 1 : 0;
            return v;
        }
        bool ok = false;
        // The conversion must take the whole word. An empty word, as in {"a":}, or one like 12x
        // gives ok = false and fails.
        v.valor = word.toDouble(&ok);
        if (!ok) falhaJson();
        return v;
    }

    QByteArrayView s_;
    qsizetype i_ = 0;
    std::deque<QByteArray> chavesDecodificadas_;  // a deque: views of earlier keys stay valid
};

// A linear search, as the objects have a handful of fields. A missing key gives a static null
// value, so callers treat a missing field and a null one alike and the returned reference is valid
// either way. If a key is repeated, the first one wins.
const ValorJson& campo(const LeitorJson::Campos& campos, QByteArrayView key)
{
    static const ValorJson nulo;
    for (const auto& [k, v] : campos)
        if (k == key) return v;
    return nulo;
}

// Keeps null apart from an empty text. A number is returned as its written digits, so an id stored
// as an integer still comes through.
std::optional<QString> textoJson(const ValorJson& v)
{
    if (v.nulo()) return std::nullopt;
    return v.texto();
}

// Unescaped bytes go to the time cache without building a string. A null field has an empty
// `bruto`, which hora() reads as no time.
std::optional<QDateTime> horaJson(ProdutoCacheLeitura& cache, const ValorJson& v)
{
    if (v.escapado) return cache.hora(QByteArrayView(v.texto().toUtf8()));
    return cache.hora(v.bruto);
}

// An absent value becomes a null QVariant, which is bound as SQL NULL, while an empty text stays
// an empty text. The integer version below widens to qint64, so the optional integer types share
// one bound type.
QVariant optVariant(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
template <typename I>
QVariant optVariant(const std::optional<I>& v)
{
    return v ? QVariant::fromValue(static_cast<qint64>(*v)) : QVariant();
}

// A text made of blanks alone counts as empty, so a description of three spaces is refused by
// validate().
bool vazio(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

ProdutoRepositoryLocal::ProdutoRepositoryLocal()
    : codigosBarras_(std::make_shared<ProdCodBarrasRepositoryLocal>()),
      precosPlataforma_(std::make_shared<ProdPrecoPlataformaRepositoryLocal>())
{
    // The same two objects are held twice: by type in their own members, for calls such as
    // salvarCodigoBarras, and in children_, through which the parent class reaches them. A new
    // child table has to be added to children_ as well as given a member.
    children_.push_back(codigosBarras_);
    children_.push_back(precosPlataforma_);
}

void ProdutoRepositoryLocal::create(Batch& batch) const { produtoTable().create(batch); }

void ProdutoRepositoryLocal::createTrigger(Batch& batch) { createProdutoTriggers(batch); }

// Lists the columns a product is written with, on top of those of baseToMap. The stock quantity is
// read by mapearProduto but is absent here, so this map carries no value for qtd_estoque. The
// child lists are absent too, as they live in their own tables.
ColumnValues ProdutoRepositoryLocal::toMap(const ProdutoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.reserve(40);
    m.push_back({QStringLiteral("descricao"), optVariant(r.descricao)});
    // Related records contribute their id alone: changes made to the unit, group or subgroup held
    // by the product are not part of this row.
    m.push_back({QStringLiteral("id_prod_unidade"), optVariant(r.prodUnidade->base.id)});
    m.push_back({QStringLiteral("id_prod_subgrupo"), optVariant(r.prodSubgrupo->base.id)});
    m.push_back({QStringLiteral("id_prod_grupo"), optVariant(r.prodGrupo->base.id)});
    m.push_back({QStringLiteral("preco_custo"), r.precoCusto});
    m.push_back({QStringLiteral("outros_custos"), r.outrosCustos});
    m.push_back({QStringLiteral("margem"), r.margem});
    m.push_back({QStringLiteral("producao_propria"), r.producaoPropria ? 1 : 0});
    m.push_back({QStringLiteral("produto_financeiro"), r.produtoFinanceiro ? 1 : 0});
    m.push_back({QStringLiteral("preco_venda"), r.precoVenda});
    m.push_back({QStringLiteral("qtd_estoque_minimo"), r.qtdEstoqueMinimo});
    // The tax situation is stored as its code, and on reading the code is looked up again with
    // getByCodigo. Without one the column is set to NULL, and not left as it was.
    m.push_back({QStringLiteral("cst_icms"), r.sitTribIcms ? QVariant(r.sitTribIcms->codigo) : QVariant()});
    m.push_back({QStringLiteral("cst_pis_cofins"), r.sitTribPisCofins ? QVariant(r.sitTribPisCofins->codigo) : QVariant()});
    m.push_back({QStringLiteral("p_red_bc_efet_icms"), r.pRedBcEfetIcms});
    m.push_back({QStringLiteral("p_aliq_efet_icms"), r.pAliqEfetIcms});
    m.push_back({QStringLiteral("ncm"), optVariant(r.ncm)});
    m.push_back({QStringLiteral("ex_tipi"), optVariant(r.exTipi)});
    m.push_back({QStringLiteral("cest"), optVariant(r.cest)});
    m.push_back({QStringLiteral("origem_mercadoria"), r.origemMercadoria ? QVariant(r.origemMercadoria->codigo) : QVariant()});
    m.push_back({QStringLiteral("vendido_no_ifood"), r.vendidoNoIFood ? 1 : 0});
    m.push_back({QStringLiteral("id_produto_ifood"), optVariant(r.idProdutoIFood)});
    m.push_back({QStringLiteral("vendido_no_catalogo"), r.vendidoNoCatalogo ? 1 : 0});
    m.push_back({QStringLiteral("descricao_detalhada"), optVariant(r.descricaoDetalhada)});
    // Both multi-flavour columns follow the presence of prodMultissabor, not the composition type.
    // A product without that record writes NULL to both, which clears values left from an earlier
    // save.
    m.push_back({QStringLiteral("limite_sabores"), r.prodMultissabor ? optVariant(r.prodMultissabor->limiteSabores) : QVariant()});
    m.push_back({QStringLiteral("forma_calculo_multissabor"),
                 r.prodMultissabor ? QVariant(static_cast<int>(r.prodMultissabor->formaCalculoMultissabor)) : QVariant()});
    m.push_back({QStringLiteral("tipo_produto_composicao"), static_cast<int>(r.tipoProdutoComposicao)});
    m.push_back({QStringLiteral("codigo_produto"), optVariant(r.codigoProduto)});
    m.push_back({QStringLiteral("codigo_produto_balanca_etiquetadora"), optVariant(r.codigoProdutoBalancaEtiquetadora)});
    m.push_back({QStringLiteral("codigo_produto_balanca_etiquetadora_habilitado"),
                 r.codigoProdutoBalancaEtiquetadoraHabilitado ? 1 : 0});
    m.push_back({QStringLiteral("exibido_no_menu_digital"), r.exibidoNoMenuDigital ? 1 : 0});
    m.push_back({QStringLiteral("id_config_ponto_impressao"), r.pontoImpressao ? optVariant(r.pontoImpressao->base.id) : QVariant()});
    m.push_back({QStringLiteral("ingredientes"), optVariant(r.ingredientes)});
    m.push_back({QStringLiteral("modo_preparo"), optVariant(r.modoPreparo)});
    return m;
}

ProdutoDto ProdutoRepositoryLocal::fromMap(const Row& row) const
{
    // A cache for this row alone, so nothing is shared between calls. To map many rows, mapear()
    // with one cache avoids reading the same unit, group and times again.
    ProdutoCacheLeitura cache;
    return mapear(row, cache);
}

namespace {

// A read product's nested records and lists, kept in one block: thousands of records take one
// allocation each for them instead of seven. Every part is still an object of its own, shared
// by the record's copies as before; the block lives while any of its parts is held.
struct PartesProduto {
    ProdUnidadeDto unidade;
    ProdGrupoDto grupo;
    ProdSubgrupoDto subgrupo;
    std::vector<ProdCodBarrasDto> codigosBarras;
    std::vector<ProdAjusteEstoqueDto> ajustesEstoques;
    std::vector<ProdComplementoDto> complementos;
    std::vector<ProdPrecoPlataformaDto> precosPlataforma;
};

// The lists alone, for a read whose records share their unit, group and subgroup.
struct ListasProduto {
    std::vector<ProdCodBarrasDto> codigosBarras;
    std::vector<ProdAjusteEstoqueDto> ajustesEstoques;
    std::vector<ProdComplementoDto> complementos;
    std::vector<ProdPrecoPlataformaDto> precosPlataforma;
};

// Uses the aliasing constructor of shared_ptr: the result points at one member but counts as an
// owner of the whole block. Holding just a product's barcode list therefore keeps its other parts
// in memory as well, and no part can be freed on its own.
template <typename Bloco, typename T>
std::shared_ptr<T> parte(const std::shared_ptr<Bloco>& bloco, T Bloco::*membro)
{
    return std::shared_ptr<T>(bloco, &(bloco.get()->*membro));
}

// A blank record over a new block; the parts are named so that none is built twice.
ProdutoDto registroEmBloco()
{
    // One allocation holds the seven parts, and `b` itself may go out of scope because each part
    // keeps the block alive. Designated initialisers have to follow the order in which ProdutoDto
    // declares its members, so reordering those breaks the build here and in registroSobre.
    const auto b = std::make_shared<PartesProduto>();
    return ProdutoDto{
        .prodUnidade = SharedRef<ProdUnidadeDto>(parte(b, &PartesProduto::unidade)),
        .prodGrupo = SharedRef<ProdGrupoDto>(parte(b, &PartesProduto::grupo)),
        .prodSubgrupo = SharedRef<ProdSubgrupoDto>(parte(b, &PartesProduto::subgrupo)),
        .codigosBarras = SharedList<ProdCodBarrasDto>(parte(b, &PartesProduto::codigosBarras)),
        .ajustesEstoques = SharedList<ProdAjusteEstoqueDto>(parte(b, &PartesProduto::ajustesEstoques)),
        .complementos = SharedList<ProdComplementoDto>(parte(b, &PartesProduto::complementos)),
        .precosPlataforma = SharedList<ProdPrecoPlataformaDto>(parte(b, &PartesProduto::precosPlataforma)),
    };
}

// A blank record over the given unit, group and subgroup, its lists in a new block.
ProdutoDto registroSobre(std::shared_ptr<ProdUnidadeDto> unidade, std::shared_ptr<ProdGrupoDto> grupo,
                         std::shared_ptr<ProdSubgrupoDto> subgrupo)
{
    // The lists stay separate for each product, since lerFilhos fills them per product. The three
    // records passed in may be held by many products at once, so nothing may write through this
    // one to them.
    const auto b = std::make_shared<ListasProduto>();
    return ProdutoDto{
        .prodUnidade = SharedRef<ProdUnidadeDto>(std::move(unidade)),
        .prodGrupo = SharedRef<ProdGrupoDto>(std::move(grupo)),
        .prodSubgrupo = SharedRef<ProdSubgrupoDto>(std::move(subgrupo)),
        .codigosBarras = SharedList<ProdCodBarrasDto>(parte(b, &ListasProduto::codigosBarras)),
        .ajustesEstoques = SharedList<ProdAjusteEstoqueDto>(parte(b, &ListasProduto::ajustesEstoques)),
        .complementos = SharedList<ProdComplementoDto>(parte(b, &ListasProduto::complementos)),
        .precosPlataforma = SharedList<ProdPrecoPlataformaDto>(parte(b, &ListasProduto::precosPlataforma)),
    };
}

// Declared ahead because mapear() calls it before its definition. The default for `compartilhados`
// stands here and must not be repeated at the definition, where C++ would reject it.
template <typename Fonte>
ProdutoDto mapearProduto(const Fonte& row, ProdutoCacheLeitura& cache, bool compartilhados = false);

}  // namespace

// Takes the mutable path: the product gets its own copies of unit, group and subgroup, so a caller
// can change them without affecting other rows mapped with the same cache.
ProdutoDto ProdutoRepositoryLocal::mapear(const Row& row, ProdutoCacheLeitura& cache) const { return mapearProduto(row, cache); }

namespace {

// Builds one product from the current row. Unit, subgroup and group come from the cache or are
// read and put there; then the record is laid out around them, the JSON lists are parsed if
// present, and the remaining columns are filled in. With `compartilhados` the cached records
// themselves are used, otherwise their contents are copied.
template <typename Fonte>
ProdutoDto mapearProduto(const Fonte& row, ProdutoCacheLeitura& cache, bool compartilhados)
{
    Leitor<Fonte> c(row, cache);

    // The unit, group and subgroup of a query's rows are few: each is read from its columns once.
    // A mutable read copies them into the products' own records; a read-only one (the records
    // handed out as const) points all its products of one id at the same record.
    const auto unidade = [&] {
        auto u = std::make_shared<ProdUnidadeDto>();
        u->base.id = c.text(pIdProdUnidade);
        u->base.dataHoraCriado = c.time(pUnidadeCriado);
        u->base.dataHoraDeletado = c.time(pUnidadeDeletado);
        u->base.dataHoraUltimaAlteracao = c.time(pUnidadeAlterado);
        u->descricao = c.text(pUnidadeDescricao);
        u->numeroCasasDecimais = c.integer(pUnidadeCasas);
        u->pesadaNoCaixa = c.flag(pUnidadePesada);
        return u;
    };
    const QByteArrayView idUnidade = c.utf8(pIdProdUnidade);
    // A row without an id has no key to be remembered by, so its record is built for it alone.
    // Putting such rows in the cache would make them all share the first one's unit.
    std::shared_ptr<ProdUnidadeDto> u = idUnidade.isNull() ? unidade() : cache.unidades.lembrar(idUnidade, unidade);

    const QByteArrayView idGrupo = c.utf8(pIdProdGrupo);
    const auto subgrupo = [&] {
        ProdutoCacheLeitura::Subgrupo lido;
        // A real copy of the bytes: the entry stays in the cache after the cursor has moved on,
        // when the view would point at another row's data.
        lido.idGrupo = idGrupo.toByteArray();
        lido.subgrupo = std::make_shared<ProdSubgrupoDto>();
        ProdSubgrupoDto& s = *lido.subgrupo;
        s.base.id = c.text(pIdProdSubgrupo);
        s.base.dataHoraCriado = c.time(pSubgrupoCriado);
        s.base.dataHoraDeletado = c.time(pSubgrupoDeletado);
        s.base.dataHoraUltimaAlteracao = c.time(pSubgrupoAlterado);
        s.idProdGrupo = c.text(pIdProdGrupo);
        s.descricao = c.text(pSubgrupoDescricao);
        s.idSubgrupoIFood = c.text(pSubgrupoIfood);
        return lido;
    };
    const QByteArrayView idSubgrupo = c.utf8(pIdProdSubgrupo);
    std::shared_ptr<ProdSubgrupoDto> s;
    if (idSubgrupo.isNull()) {
        s = subgrupo().subgrupo;
    } else {
        // Suppose subgroup S is first met under group A and later under B. The entry found says A,
        // so it is read again and replaced with one that says B. Products read earlier keep the
        // old record through their own pointer. The address is into the table, so the shared
        // pointer is taken from it before anything else is inserted.
        const ProdutoCacheLeitura::Subgrupo* lido = &cache.subgrupos.lembrar(idSubgrupo, subgrupo);
        // The record carries the product's group: a subgroup met under another group is read again.
        if (lido->idGrupo != idGrupo) lido = &cache.subgrupos.substituir(idSubgrupo, subgrupo());
        s = lido->subgrupo;
    }

    const auto grupo = [&] {
        auto g = std::make_shared<ProdGrupoDto>();
        g->base.id = c.text(pIdProdGrupo);
        g->base.dataHoraCriado = c.time(pGrupoCriado);
        g->base.dataHoraDeletado = c.time(pGrupoDeletado);
        g->base.dataHoraUltimaAlteracao = c.time(pGrupoAlterado);
        g->descricao = c.text(pGrupoDescricao);
        g->idProdGrupoIFood = c.text(pGrupoIfood);
        return g;
    };
    std::shared_ptr<ProdGrupoDto> g = idGrupo.isNull() ? grupo() : cache.grupos.lembrar(idGrupo, grupo);

    // The moves happen in the shared branch alone. In the other one u, g and s are still set, and
    // the copies below depend on that.
    ProdutoDto p = compartilhados ? registroSobre(std::move(u), std::move(g), std::move(s)) : registroEmBloco();
    if (!compartilhados) {
        *p.prodUnidade = *u;
        *p.prodSubgrupo = *s;
        // Field by field: the product's group keeps a subgroup list of its own.
        ProdGrupoDto& meu = *p.prodGrupo;
        meu.base = g->base;
        meu.descricao = g->descricao;
        meu.idProdGrupoIFood = g->idProdGrupoIFood;
    }
    // Read once and copied into each barcode and price. QString shares its buffer between copies,
    // so the repeated id costs no new text.
    const std::optional<QString> idProduto = c.text(pIdProduto);

    const auto lista = [&](P coluna, auto&& onObject) {
        const QByteArrayView texto = c.utf8(coluna);
        // A NULL list, an empty text and "[]" leave the list empty without starting the parser. A
        // query made with `semFilhos` gives NULL in both columns, so here nothing is added and
        // lerFilhos does the filling; otherwise the rows would appear twice.
        if (texto.isEmpty() || texto == QByteArrayView("[]")) return;
        LeitorJson(texto).forEachObject(onObject);
    };
    lista(pCodigosBarras, [&](const LeitorJson::Campos& obj) {
        const std::optional<QString> valor = textoJson(campo(obj, "codigo_barras_value"));
        // A barcode holding the text "NULL" is passed over. That differs from a JSON null, which
        // gives no value, compares unequal and is kept as a record without a code.
        if (valor == u"NULL") return;
        ProdCodBarrasDto b;
        b.codigoBarra = valor;
        b.base.id = textoJson(campo(obj, "codigo_barras_id"));
        b.base.dataHoraCriado = horaJson(cache, campo(obj, "codigo_barras_data_criado"));
        b.base.dataHoraDeletado = horaJson(cache, campo(obj, "codigo_barras_data_deletado"));
        b.base.dataHoraUltimaAlteracao = horaJson(cache, campo(obj, "codigo_barras_data_alterado"));
        b.idProduto = idProduto;
        p.codigosBarras.push_back(std::move(b));
    });
    lista(pPlataformas, [&](const LeitorJson::Campos& obj) {
        ProdPrecoPlataformaDto pp;
        pp.base.id = textoJson(campo(obj, "id_prod_preco_plataforma"));
        pp.base.dataHoraCriado = horaJson(cache, campo(obj, "prod_preco_plataforma_data_criado"));
        pp.base.dataHoraUltimaAlteracao = horaJson(cache, campo(obj, "prod_preco_plataforma_data_alterado"));
        pp.base.dataHoraDeletado = horaJson(cache, campo(obj, "prod_preco_plataforma_data_deletado"));
        const ValorJson& plataformaLida = campo(obj, "plataforma_venda");
        // A platform that is not a number is looked up as 0. If the number found matches no enum
        // value the whole read fails, so a price is never attached to a platform nobody asked for.
        const qint64 valor = plataformaLida.numero() ? static_cast<qint64>(plataformaLida.valor) : 0;
        const std::optional<EnumPlataformaVenda> plataforma = plataformaVendaByValue(valor);
        if (!plataforma) throw ErroEnumException(QStringLiteral("EnumPlataformaVenda"), QString::number(valor));
        pp.plataformaVenda = *plataforma;
        const ValorJson& preco = campo(obj, "prod_preco_plataforma_preco_venda");
        // A price stored as text is converted as well. For null the text is empty and the
        // conversion gives 0.
        pp.precoVenda = preco.numero() ? preco.valor : preco.texto().toDouble();
        pp.idProduto = idProduto;
        p.precosPlataforma.push_back(std::move(pp));
    });

    p.base.id = idProduto;
    p.base.dataHoraCriado = c.time(pDataHoraCriado);
    p.base.dataHoraDeletado = c.time(pDataHoraDeletado);
    p.base.dataHoraUltimaAlteracao = c.time(pDataHoraUltimaAlteracao);

    p.descricao = c.text(pDescricao);
    p.precoCusto = c.real(pPrecoCusto);
    p.outrosCustos = c.real(pOutrosCustos);
    p.margem = c.real(pMargem);
    p.qtdEstoque = c.real(pQtdEstoque);
    p.qtdEstoqueMinimo = c.real(pQtdEstoqueMinimo);
    // The sale price is the one amount passed through toRound, with 2 as its argument; cost, other
    // costs, margin and stock are taken as stored.
    p.precoVenda = DoubleExtension::toRound(c.real(pPrecoVenda), 2);
    p.producaoPropria = c.flag(pProducaoPropria);
    p.produtoFinanceiro = c.flag(pProdutoFinanceiro);

    // A code outside the lists fails the read (getByCodigo throws) and is not kept.
    if (const QByteArrayView cst = c.utf8(pCstIcms); !cst.isNull())
        p.sitTribIcms = cache.icms.lembrar(cst, [&] {
            // The lookup runs on the first product with that code, and later ones reuse the
            // address. Storing an address means the entry getByCodigo refers to has to outlive the
            // products.
            return &SituacaoTributariaIcmsDto::getByCodigo(QString::fromUtf8(cst));
        });
    if (const QByteArrayView cst = c.utf8(pCstPisCofins); !cst.isNull())
        p.sitTribPisCofins = cache.pisCofins.lembrar(cst, [&] {
            return &SituacaoTributariaPisCofinsDto::getByCodigo(QString::fromUtf8(cst));
        });
    p.pAliqEfetIcms = c.real(pPAliqEfetIcms);
    p.pRedBcEfetIcms = c.real(pPRedBcEfetIcms);
    p.ncm = c.codigo(pNcm);
    p.exTipi = c.codigo(pExTipi);
    p.cest = c.codigo(pCest);
    // Takes the optional as it is, so a NULL column is passed on as no code and not as code 0.
    p.origemMercadoria = OrigemMercadoriaDto::getByCodigo(c.integer(pOrigemMercadoria));

    p.codigoProduto = c.integer(pCodigoProduto);
    p.idProdutoIFood = c.text(pIdProdutoIfood);
    p.descricaoDetalhada = c.text(pDescricaoDetalhada);
    p.codigoProdutoBalancaEtiquetadora = c.integer(pCodigoBalanca);
    p.ingredientes = c.text(pIngredientes);
    p.modoPreparo = c.text(pModoPreparo);
    p.vendidoNoIFood = c.flag(pVendidoNoIfood);
    p.vendidoNoCatalogo = c.flag(pVendidoNoCatalogo);
    p.exibidoNoMenuDigital = c.flag(pExibidoNoMenuDigital);
    p.codigoProdutoBalancaEtiquetadoraHabilitado = c.flag(pCodigoBalancaHabilitado);

    const std::optional<int> tipo = c.integer(pTipoProdutoComposicao);
    // NULL leaves the composition type ProdutoDto starts with. A number outside the enum fails the
    // read, so a product is not shown under a type it does not have.
    if (tipo) {
        const auto lido = tipoProdutoComposicaoByValue(*tipo);
        if (!lido) throw ErroEnumException(QStringLiteral("EnumTipoProdutoComposicao"), QString::number(*tipo));
        p.tipoProdutoComposicao = *lido;
    }
    // Tests the field and not the column, so it must come after the type is set. The multi-flavour
    // columns are ignored for other types, and such products keep prodMultissabor empty.
    if (p.tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor) {
        const std::optional<int> forma = c.integer(pFormaCalculoMultissabor);
        const auto lida = formaCalculoMultissaborByValue(forma);
        // For a multi-flavour product a calculation form that cannot be resolved is an error; the
        // exception carries the stored number, or an empty text where the column was NULL.
        if (!lida)
            throw ErroEnumException(QStringLiteral("EnumFormaCalculoMultissabor"), forma ? QString::number(*forma) : QString());
        auto m = std::make_shared<ProdMultissaborDto>();
        m->idProduto = idProduto;
        m->limiteSabores = c.integer(pLimiteSabores);
        m->formaCalculoMultissabor = *lida;
        m->tipoProdutoComposicao = EnumTipoProdutoComposicao::multissabor;
        p.prodMultissabor = std::move(m);
    }

    // The id is taken from the joined table, not from produto's own column. A product that points
    // at a printing point with no row therefore gets none, instead of one with an id and blank
    // settings. Each product gets an object of its own here, in a shared read too.
    if (const auto idPonto = c.text(pPontoId)) {
        auto ponto = std::make_shared<PontoImpressaoConfigDto>();
        ponto->base.id = idPonto;
        ponto->base.dataHoraCriado = c.time(pPontoCriado);
        ponto->base.dataHoraDeletado = c.time(pPontoDeletado);
        ponto->base.dataHoraUltimaAlteracao = c.time(pPontoAlterado);
        ponto->descricao = c.text(pPontoDescricao);
        ponto->servidor = c.text(pPontoServidor);
        ponto->porta = c.text(pPontoPorta);
        const std::optional<int> bobina = c.integer(pPontoBobina);
        ponto->tamanhoBobinaImpressora = PontoImpressaoConfigDto::bobinaDoNumero(bobina);
        ponto->numeroColunas = c.integer(pPontoColunas);
        ponto->aumentarFonteImpressao = c.flag(pPontoFonte);
        ponto->impressaoHabilitada = c.flag(pPontoHabilitada);
        ponto->monitorKdsHabilitado = c.flag(pPontoKds);
        ponto->monitorKdsIdVinculacao = c.text(pPontoKdsVinculacao);
        p.pontoImpressao = std::move(ponto);
    }

    // Comes last because the stock quantity and the unit with its number of decimals must already
    // be in place.
    p.calcularCasasDecimais();
    return p;
}

}  // namespace

// Throws at the first rule that fails, so the user sees one message at a time in this order. Zero
// is accepted for the three amounts. The unnamed flag makes no difference to the checks.
void ProdutoRepositoryLocal::validate(const ProdutoDto& r, bool) const
{
    if (vazio(r.descricao)) throw AppException(QStringLiteral("Informe uma descrição para o produto."));
    if (r.precoCusto < 0) throw AppException(QStringLiteral("Informe um preço de custo maior ou igual a zero para o produto."));
    if (r.outrosCustos < 0) throw AppException(QStringLiteral("Informe outros custos maior ou igual a zero para o produto."));
    if (r.precoVenda < 0) throw AppException(QStringLiteral("Informe um preço de venda maior ou igual a zero para o produto."));
    if (!r.origemMercadoria) throw AppException(QStringLiteral("Informe a origem da mercadoria para o produto."));
    if (r.tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor) {
        if (!r.prodMultissabor) throw AppException(QStringLiteral("Multissabor não informado."));
        // A limit of 1 is refused and 2 is accepted. An absent limit passes, as it sets no
        // maximum.
        if (r.prodMultissabor->limiteSabores && *r.prodMultissabor->limiteSabores < 2)
            throw AppException(QStringLiteral("O limite de sabores deve ser de pelo menos 2."));
    }
}

namespace {

// Two overloads give lerFilhos one way to reach a record, whether the vector holds products or
// pointers to const ones.
ProdutoDto& registro(ProdutoDto& p) { return p; }
// The read-only records are built mutable by the read that hands them out: it fills their
// lists before anyone else holds them.
ProdutoDto& registro(const std::shared_ptr<const ProdutoDto>& p) { return const_cast<ProdutoDto&>(*p); }

// The ids of the records a query read, in row order, as the UTF-8 SQLite stores them: a child
// row finds its record by the bytes its statement hands over, with no text built for it.
class IdsLidos {
public:
    void reserve(size_t n) { trechos_.reserve(n); }
    // The id of the record just read, from its row (a record without one has no key).
    void ler(const RowCursor& row, int coluna)
    {
        // A record without an id still takes an entry, because the index here has to be the
        // record's index in the result. Leaving it out would shift the records after it and give
        // their barcodes to the wrong product.
        if (row.isNull(coluna)) {
            trechos_.push_back({0, -1});
            return;
        }
        // utf8() gives a null view for an id not stored as text; it is then converted, and
        // `convertido` must live until the bytes are appended below.
        QByteArrayView id = row.utf8(coluna);
        QByteArray convertido;
        if (id.isNull()) {
            convertido = row.text(coluna).toUtf8();
            id = convertido;
        }
        // The start is taken before the append. With ids "a1" and "b22" the entries are {0, 2} and
        // {2, 3} over the bytes a1b22. Offsets are kept and not views, because the buffer may move
        // as it grows.
        trechos_.push_back({bytes_.size(), id.size()});
        bytes_.append(id);
    }
    size_t size() const { return trechos_.size(); }
    // The id of record `i`; null for none.
    QByteArrayView id(size_t i) const
    {
        // The view returned points into bytes_ and is valid until ler() adds another id.
        // PosicaoPorId keeps such views in its table, so the products must be completely read
        // before it is used.
        const auto [inicio, tamanho] = trechos_[i];
        return tamanho < 0 ? QByteArrayView() : QByteArrayView(bytes_).sliced(inicio, tamanho);
    }

private:
    QByteArray bytes_;
    std::vector<std::pair<qsizetype, qsizetype>> trechos_;  // start and size in bytes_, -1: none
};

// The record of a child row's product id, the last record of an id taking it. Child rows mostly
// come in their products' order (a save writes a product's rows together): with ids known to
// be unique, the previous row's record and the next one are tried first, and the table of ids
// is built only when neither is it.
class PosicaoPorId {
public:
    PosicaoPorId(const IdsLidos& ids, bool unicos) : ids_(ids), unicos_(unicos) {}

    std::optional<size_t> operator()(QByteArrayView id)
    {
        // With ultimo_ at 3, records 3 and 4 are tried: the same product again, or the following
        // one. With repeated ids this shortcut could stop at an earlier record than the last of
        // that id, which is why it needs `unicos_`.
        if (unicos_)
            for (size_t k = ultimo_; k < ultimo_ + 2 && k < ids_.size(); ++k)
                if (const QByteArrayView lido = ids_.id(k); !lido.isNull() && lido == id) return ultimo_ = k;
        // Built at the first miss and kept for the remaining rows. Insertion runs in row order and
        // a later insert replaces an earlier one, so for an id at positions 2 and 7 the table
        // gives 7.
        if (!tabela_) {
            tabela_.emplace();
            tabela_->reserve(static_cast<qsizetype>(ids_.size()));
            for (size_t i = 0; i < ids_.size(); ++i)
                if (const QByteArrayView lido = ids_.id(i); !lido.isNull()) tabela_->insert(lido, i);
        }
        const auto it = tabela_->constFind(id);
        // A child row of a product that was not read ends here. ultimo_ stays where it was, so the
        // next row still tries the neighbours of the last match.
        if (it == tabela_->constEnd()) return std::nullopt;
        return ultimo_ = *it;
    }

private:
    const IdsLidos& ids_;
    const bool unicos_;
    size_t ultimo_ = 0;
    std::optional<QHash<QByteArrayView, size_t>> tabela_;  // views of ids_
};

// Consecutive child rows of one record, moved into its list together: a list that was empty
// takes room for exactly them instead of growing row by row.
template <typename Filho>
class FilhosSeguidos {
public:
    void juntar(const SharedList<Filho>& lista, Filho filho)
    {
        // The address of the target vector identifies the run. When it changes, the rows collected
        // so far are delivered to the previous product first. The product vector must not grow
        // meanwhile, as the address is kept across rows.
        if (&lista.items() != destino_) entregar();
        destino_ = &lista.items();
        pendentes_.push_back(std::move(filho));
    }
    void entregar()
    {
        if (!destino_) return;
        // Three barcodes for an empty list mean one allocation of exactly three. A list that
        // already has rows is left to grow by itself: reserving the exact size for each short run
        // could reallocate each time.
        if (destino_->empty()) destino_->reserve(pendentes_.size());
        for (Filho& f : pendentes_) destino_->push_back(std::move(f));
        // Clearing keeps the capacity of the waiting vector for the next run. With no target set
        // the method does nothing, so it can be called when no child row was found.
        pendentes_.clear();
        destino_ = nullptr;
    }

private:
    std::vector<Filho>* destino_ = nullptr;
    std::vector<Filho> pendentes_;
};

// The barcodes and platform prices of the products a query read, one statement per child table,
// folded into the records by product id in row order. `selecionados` is the SELECT of the
// products' ids; empty for a whole catalogue, whose child tables are then scanned in row order
// and the rows of products not read passed over: looking each product's rows up and sorting
// them again cost more than the rest of the read.
template <typename Produtos>
void lerFilhos(Database& db, Produtos& produtos, const IdsLidos& ids, bool idsUnicos, const QString& selecionados,
               const QVariantList& args, bool deleted)
{
    // With no products there is nothing to attach, and the two statements are not run.
    if (produtos.empty()) return;
    PosicaoPorId posicao(ids, idsUnicos);
    // Finds the product of the current child row from its first column, which both statements
    // below select as id_produto. Null means the row has no product id or its product was not
    // read, and the caller skips it.
    const auto alvo = [&](const RowCursor& r) -> ProdutoDto* {
        if (r.isNull(0)) return nullptr;
        QByteArrayView id = r.utf8(0);
        QByteArray convertido;
        if (id.isNull()) {
            convertido = r.text(0).toUtf8();
            id = convertido;
        }
        const std::optional<size_t> i = posicao(id);
        return i ? &registro(produtos[*i]) : nullptr;
    };
    // The ids subselect is placed inside IN, so it must select one column. For active rows of a
    // filtered read the result is " WHERE b.data_hora_deletado IS NULL AND b.id_produto IN (...)";
    // with neither condition it is an empty text.
    const auto condicoes = [&](const QString& tabela, bool soAtivos) {
        QStringList c;
        if (soAtivos) c << tabela + QStringLiteral(".data_hora_deletado IS NULL");
        if (!selecionados.isEmpty()) c << tabela + QStringLiteral(".id_produto IN (") + selecionados + QLatin1Char(')');
        return c.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.join(QStringLiteral(" AND "));
    };
    // The values belong to the placeholders of the subselect, which each child statement contains
    // once. Without the subselect there are no placeholders, so no values may be passed.
    const QVariantList argsFilhos = selecionados.isEmpty() ? QVariantList() : args;
    HorasDaBase horasCodigos;
    FilhosSeguidos<ProdCodBarrasDto> codigos;
    // Deleted barcodes are left out even when deleted products are asked for, as in the JSON
    // column. Ordering by rowid keeps the order of insertion and tends to put one product's rows
    // together, which the position lookup and FilhosSeguidos gain from.
    db.forEachCursor(QStringLiteral("SELECT b.id_produto, b.codigo_barra, ") + baseColumns(QStringLiteral("prod_cod_barras")) +
                         QStringLiteral(" FROM prod_cod_barras b") + condicoes(QStringLiteral("b"), true) +
                         QStringLiteral(" ORDER BY b.rowid"),
                     argsFilhos, [&](const RowCursor& r) {
                         ProdutoDto* p = alvo(r);
                         if (!p) return;
                         // The reader starts at column 1, since column 0 was taken by alvo(). The
                         // code and then the base fields are read in the order of the select list,
                         // so changing that list means changing these reads too.
                         CursorReader c(r, 1, &horasCodigos);
                         ProdCodBarrasDto b;
                         c >> b.codigoBarra;
                         if (b.codigoBarra == u"NULL") return;
                         b.base = c.base();
                         b.idProduto = p->base.id;
                         codigos.juntar(p->codigosBarras, std::move(b));
                     });
    // Delivers the last product's rows. During the loop a run is handed over when another product
    // begins, so without this call the final one would be lost.
    codigos.entregar();
    HorasDaBase horasPrecos;
    FilhosSeguidos<ProdPrecoPlataformaDto> precos;
    // Prices follow the `deleted` option, unlike barcodes: with it the retired ones come as well.
    db.forEachCursor(QStringLiteral("SELECT pp.id_produto, pp.plataforma_venda, pp.preco_venda, ") +
                         baseColumns(QStringLiteral("prod_preco_plataforma")) + QStringLiteral(" FROM prod_preco_plataforma pp") +
                         condicoes(QStringLiteral("pp"), !deleted) + QStringLiteral(" ORDER BY pp.rowid"),
                     argsFilhos, [&](const RowCursor& r) {
                         ProdutoDto* p = alvo(r);
                         if (!p) return;
                         // The platform is read by position ahead of the reader, which is why the
                         // reader starts at column 2 here. An unknown platform stops the whole
                         // read with an exception.
                         const qint64 valor = r.integer(1);
                         const std::optional<EnumPlataformaVenda> plataforma = plataformaVendaByValue(valor);
                         if (!plataforma) throw ErroEnumException(QStringLiteral("EnumPlataformaVenda"), QString::number(valor));
                         CursorReader c(r, 2, &horasPrecos);
                         ProdPrecoPlataformaDto pp;
                         pp.plataformaVenda = *plataforma;
                         c >> pp.precoVenda;
                         pp.base = c.base();
                         pp.idProduto = p->base.id;
                         precos.juntar(p->precosPlataforma, std::move(pp));
                     });
    precos.entregar();
}

}  // namespace

std::vector<ProdutoDto> ProdutoRepositoryLocal::getFull(const QueryOptions& options,
                                                        const std::function<bool(const ProdutoDto&)>& test) const
{
    return getFull(QString(), options, test);
}

namespace {

// The WHERE, LIMIT and OFFSET of a product query (after FROM and its joins) and its values.
std::pair<QString, QVariantList> restoConsulta(const QString& join, const QueryOptions& options)
{
    // Values are added in the order of their placeholders: those of the caller's condition, then
    // the id. A join is put before WHERE and has no values of its own, so it must not contain
    // placeholders. If the condition is blank its values are left out too, since nothing would use
    // them.
    QStringList conditions;
    QVariantList args;
    if (!options.where.trimmed().isEmpty()) {
        conditions << options.where;
        args = options.whereArgs;
    }
    if (!options.deleted) conditions << QStringLiteral("produto.data_hora_deletado IS NULL");
    if (options.id) {
        conditions << QStringLiteral("produto.id_produto = ?");
        args << *options.id;
    }
    QString resto;
    if (!join.isEmpty()) resto += QLatin1Char(' ') + join;
    if (!conditions.isEmpty()) resto += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    if (options.limit) resto += QStringLiteral(" LIMIT %1").arg(*options.limit);
    if (options.offset) {
        // SQLite takes OFFSET only after a LIMIT, and -1 means no limit. Limit 20 with offset 40
        // gives " LIMIT 20 OFFSET 40"; offset 40 alone gives " LIMIT -1 OFFSET 40".
        if (!options.limit) resto += QStringLiteral(" LIMIT -1");
        resto += QStringLiteral(" OFFSET %1").arg(*options.offset);
    }
    return {resto, args};
}

// The products, then their children; each record built from a row goes to the end of `out`
// through `guardar`.
// With `compartilhados` the records are read-only: their unit, group and subgroup are one record
// per id for all of them.
template <typename Produtos, typename Guardar>
void lerProdutos(Produtos& out, const QString& join, const QueryOptions& options, bool compartilhados, Guardar&& guardar)
{
    const auto [resto, args] = restoConsulta(join, options);
    // Inside a transaction its own database is used, so the read sees changes not yet committed.
    // Otherwise `shared` holds the common one until the function ends, and `db` refers to it.
    auto shared = options.txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = options.txn ? options.txn->db() : *shared;
    // Every product of the table, as the sale screen and the stock count read them again and
    // again: the room of the last such read is taken at once, not grown through a dozen moves.
    const bool catalogo = join.isEmpty() && options.where.trimmed().isEmpty() && !options.id && !options.limit && !options.offset;
    // A hint for the size of the next read, so relaxed ordering is enough: a stale number costs
    // some memory or a few moves, never a wrong result. As this is a template, each kind of read
    // keeps its own count.
    static std::atomic<size_t> ultimoCatalogo{0};
    IdsLidos ids;
    if (catalogo) {
        out.reserve(ultimoCatalogo.load(std::memory_order_relaxed));
        ids.reserve(out.capacity());
    }
    ProdutoCacheLeitura cache;
    // By position straight from the statement: the columns are those of selectProduto, in order.
    db.forEachCursor(selectProduto(options.deleted, true) + resto, args, [&](const RowCursor& row) {
        // The product is stored before its id is noted, one of each per row, so position i in
        // `out` and in `ids` is the same record. `guardar` must therefore add exactly one entry
        // and filter nothing.
        guardar(mapearProduto(row, cache, compartilhados));
        ids.ler(row, pIdProduto);
    });
    // Records the new size, then gives memory back if less than half of it was used: with room for
    // 1000, 400 products shrink it and 600 do not. This has to happen before lerFilhos, which
    // holds addresses of lists inside the records.
    if (catalogo) {
        ultimoCatalogo.store(out.size(), std::memory_order_relaxed);
        if (out.size() < out.capacity() / 2) out.shrink_to_fit();
    }
    // The fixed joins are by key: only a join of the caller's can repeat a product.
    lerFilhos(db, out, ids, join.isEmpty(), catalogo ? QString() : QStringLiteral("SELECT produto.id_produto") + fromProduto() + resto,
              args, options.deleted);
}

}  // namespace

std::vector<ProdutoDto> ProdutoRepositoryLocal::getFull(const QString& join, const QueryOptions& options,
                                                        const std::function<bool(const ProdutoDto&)>& test) const
{
    std::vector<ProdutoDto> out;
    lerProdutos(out, join, options, false, [&](ProdutoDto&& p) { out.push_back(std::move(p)); });
    // The test runs after the children are loaded, so it can look at barcodes and prices. It also
    // runs after LIMIT and OFFSET: a limit of 10 may return fewer than 10 products although more
    // would pass.
    if (test) std::erase_if(out, [&](const ProdutoDto& p) { return !test(p); });
    return out;
}

std::vector<std::shared_ptr<const ProdutoDto>> ProdutoRepositoryLocal::getFullCompartilhados(const QueryOptions& options) const
{
    std::vector<std::shared_ptr<const ProdutoDto>> lidos;
    // The object is created as a plain ProdutoDto and becomes const through the pointer type. That
    // is what allows registro() to cast the const away while the lists are filled; creating it as
    // a const object would make those writes undefined.
    lerProdutos(lidos, QString(), options, true, [&](ProdutoDto&& p) { lidos.push_back(std::make_shared<ProdutoDto>(std::move(p))); });
    return lidos;
}

// Marks as deleted the prices of platforms the product is no longer offered on. The rows stay in
// the list, so the parent save that follows receives them with their deletion time. Prices already
// deleted keep their original time.
void ProdutoRepositoryLocal::retirarPrecosSemPlataforma(ProdutoDto& record, Transaction& txn) const
{
    const QDateTime agora = QDateTime::currentDateTime();
    for (ProdPrecoPlataformaDto& preco : record.precosPlataforma) {
        if (preco.base.isDeleted() || record.ofereceNaPlataforma(preco.plataformaVenda)) continue;
        // The base fields are copied before the change, so that a rollback can put back the state
        // from before the save. One `agora` serves the whole pass, so prices retired together
        // carry the same time.
        const BaseDtoFields antes = preco.base;
        preco.base.dataHoraDeletado = agora;
        repo_detail::restoreOnRollback(txn, preco.base, antes);
    }
}

// After a write, takes the scale code from the table into the record. When the column is NULL the
// record keeps the value it had.
void ProdutoRepositoryLocal::lerCodigoBalanca(ProdutoDto& record, Transaction& txn) const
{
    if (!record.base.id) return;
    const std::optional<int> antes = record.codigoProdutoBalancaEtiquetadora;
    if (const auto codigo = getCodigoProdutoBalancaEtiquetadoraById(*record.base.id, &txn)) {
        record.codigoProdutoBalancaEtiquetadora = codigo;
        // The callback refers to the caller's record, which must stay alive until the transaction
        // has ended. The old value is captured by copy, because the field has been overwritten by
        // then.
        txn.onRollback([&record, antes] { record.codigoProdutoBalancaEtiquetadora = antes; });
    }
}

QString ProdutoRepositoryLocal::saveInTransaction(ProdutoDto& record, Transaction& txn, bool sincronizacao)
{
    // A code given by the caller is kept. A new one is computed within the same transaction as the
    // insert, and a rollback clears it again, so a second attempt asks for a fresh number instead
    // of reusing one that was never stored.
    if (!record.codigoProduto) {
        record.codigoProduto = getProximoCodigoProduto(&txn);
        txn.onRollback([&record] { record.codigoProduto.reset(); });
    }
    // Prices are retired before the parent saves, so the change goes out with the record, and the
    // scale code is read after it, when the row exists and has an id.
    retirarPrecosSemPlataforma(record, txn);
    const QString id = ParentTableRepositoryLocal<ProdutoDto>::saveInTransaction(record, txn, sincronizacao);
    lerCodigoBalanca(record, txn);
    return id;
}

// Same order as in a save, but no product code is assigned: a record without one is updated
// without one.
int ProdutoRepositoryLocal::updateInTransaction(ProdutoDto& record, Transaction& txn, bool sincronizacao)
{
    retirarPrecosSemPlataforma(record, txn);
    const int n = ParentTableRepositoryLocal<ProdutoDto>::updateInTransaction(record, txn, sincronizacao);
    lerCodigoBalanca(record, txn);
    return n;
}

int ProdutoRepositoryLocal::getProximoCodigoProduto(Transaction* txn) const
{
    auto shared = txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = txn ? txn->db() : *shared;
    // Products 1 to 41 give 42, and an empty table gives 0 + 1 = 1. Deleted products are counted,
    // so the code of a product that was only marked deleted is not handed out again.
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(codigo_produto), 0) + 1 FROM produto")).toInt();
}

std::optional<int> ProdutoRepositoryLocal::getCodigoProdutoBalancaEtiquetadoraById(const QString& id, Transaction* txn) const
{
    auto shared = txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = txn ? txn->db() : *shared;
    const QVariant v =
        db.scalar(QStringLiteral("SELECT codigo_produto_balanca_etiquetadora FROM produto WHERE id_produto = ?"), {id});
    // No value means either that the column is NULL or that there is no product with that id; the
    // two are not told apart.
    if (v.isNull()) return std::nullopt;
    return v.toInt();
}

namespace {

void atualizarUmProduto(Transaction& txn, const QString& sql, const QVariantList& args, const std::optional<QString>& id)
{
    // Starts at 0, so if the error handling were to return, the check below would still raise an
    // exception. An update that matches no product is treated as a failure and not as a silent
    // success.
    int n = 0;
    try {
        n = txn.db().execute(sql, args);
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), QStringLiteral("produto"), id, Operacao::Update);
    }
    if (n == 0) throw AppException(QStringLiteral("Nenhum registro atualizado."));
}

}  // namespace

void ProdutoRepositoryLocal::updateNcm(const ProdutoDto& record, Transaction& txn)
{
    // Writes the code and the time of change and nothing else, leaving other edits in the record
    // unsaved. The record is const, so its own time of change stays as it was until it is read
    // again.
    if (!record.base.id) throw AppException(QStringLiteral("É necessário salvar o produto primeiro."));
    atualizarUmProduto(txn,
                       QStringLiteral("UPDATE produto SET ncm = ?, data_hora_ultima_alteracao = ? WHERE id_produto = ?"),
                       {optVariant(record.ncm), DbTime::nowText(), *record.base.id}, record.base.id);
}

void ProdutoRepositoryLocal::updateCest(const ProdutoDto& record, Transaction& txn)
{
    // Stricter than updateNcm: a record that has an id but is still marked new is refused as well.
    // An absent code is stored as NULL.
    if (!record.base.id || record.base.isNew()) throw AppException(QStringLiteral("É necessário salvar o produto primeiro."));
    atualizarUmProduto(txn,
                       QStringLiteral("UPDATE produto SET cest = ?, data_hora_ultima_alteracao = ? WHERE id_produto = ?"),
                       {optVariant(record.cest), DbTime::nowText(), *record.base.id}, record.base.id);
}

std::vector<ProdutoDto> ProdutoRepositoryLocal::getProdutosComNcmInvalido() const
{
    QueryOptions o;
    // Keeps the products the left join found no match for. That includes a product with a NULL
    // code, since NULL equals nothing, and one whose code exists only in a deleted row, as the
    // inner select leaves those out. A matched row is dropped, so a repeated code in ncm_config
    // cannot repeat a product.
    o.where = QStringLiteral("ncm_config.codigo_ncm IS NULL");
    return getFull(QStringLiteral("LEFT JOIN (SELECT codigo_ncm FROM ncm_config WHERE data_hora_deletado IS NULL) ncm_config "
                                  "ON ncm_config.codigo_ncm = produto.ncm"),
                   o);
}

void ProdutoRepositoryLocal::recarregarProdutosParaSincronizacaoIFood()
{
    // Queues active products sold on iFood: those of composition type 1 one by one, those of type
    // 2 through their subgroup. DISTINCT turns three type 2 products of one subgroup into a single
    // entry. The NOT EXISTS parts skip what is already queued, so running it again before the
    // queue is emptied adds nothing.
    SQFLiteHelper::getDb()->execute(QStringLiteral(
        "INSERT INTO sincronizacao_ifood (nome_entidade, id_entidade) "
        "SELECT 'produto', p.id_produto FROM produto p WHERE p.data_hora_deletado IS NULL AND p.vendido_no_ifood = 1 "
        "AND p.tipo_produto_composicao = 1 AND NOT EXISTS (SELECT 1 FROM sincronizacao_ifood s WHERE s.nome_entidade = "
        "'produto' AND s.id_entidade = p.id_produto) "
        "UNION ALL "
        "SELECT DISTINCT 'prod_subgrupo', p.id_prod_subgrupo FROM produto p WHERE p.data_hora_deletado IS NULL "
        "AND p.vendido_no_ifood = 1 AND p.tipo_produto_composicao = 2 AND NOT EXISTS (SELECT 1 FROM sincronizacao_ifood s "
        "WHERE s.nome_entidade = 'prod_subgrupo' AND s.id_entidade = p.id_prod_subgrupo)"));
}

void ProdutoRepositoryLocal::removerTodosIdIFood()
{
    // Covers the whole table, deleted products included, and does not touch their time of change.
    SQFLiteHelper::getDb()->execute(QStringLiteral("UPDATE produto SET id_produto_ifood = NULL"));
}

std::vector<ProdutoDto> ProdutoRepositoryLocal::getProdutosVendidoNoIFood() const
{
    QueryOptions o;
    o.where = QStringLiteral("produto.vendido_no_ifood = ?");
    o.whereArgs = {1};
    return getFull(o);
}

void ProdutoRepositoryLocal::updateIdIFood(const ProdutoDto& record)
{
    auto db = SQFLiteHelper::getDb();
    // Opens its own transaction, so it is not for use within another one. If no product was
    // updated the exception leaves before commit() is reached.
    Transaction txn(*db);
    atualizarUmProduto(txn, QStringLiteral("UPDATE produto SET id_produto_ifood = ? WHERE id_produto = ?"),
                       {optVariant(record.idProdutoIFood), repo_detail::idVariant(record.base.id)}, record.base.id);
    txn.commit();
}

void ProdutoRepositoryLocal::removerTodosIdPizzaIFood(const std::optional<QStringList>& idsProdutos)
{
    auto db = SQFLiteHelper::getDb();
    // An absent list and an empty one mean opposite things: absent clears the id on all products,
    // empty clears none. A caller that builds a list of ids and finds none must pass the empty
    // list.
    if (!idsProdutos) {
        db->execute(QStringLiteral("UPDATE produto SET id_produto_ifood = NULL"));
        return;
    }
    if (idsProdutos->isEmpty()) return;
    Transaction txn(*db);
    // One statement binds at most 500 values, which keeps it under SQLite's limit on parameters.
    // 1200 ids run as 500, 500 and 200, in one transaction so that they are committed together.
    constexpr qsizetype kPorVez = 500;
    for (qsizetype from = 0; from < idsProdutos->size(); from += kPorVez) {
        const QStringList parte = idsProdutos->mid(from, kPorVez);
        QVariantList args;
        for (const QString& id : parte) args << id;
        // Starts with one mark, as a chunk has at least one id; three ids give "?,?,?". Only the
        // marks go into the SQL text, while the ids are bound.
        QString marks = QStringLiteral("?");
        for (qsizetype i = 1; i < parte.size(); ++i) marks += QStringLiteral(",?");
        txn.db().execute(QStringLiteral("UPDATE produto SET id_produto_ifood = NULL WHERE id_produto IN (%1)").arg(marks), args);
    }
    txn.commit();
}

std::vector<ProdutoDto> ProdutoRepositoryLocal::produtosConfiguradosEmOutroPontoImpressao(const QString& idPontoImpressao) const
{
    QueryOptions o;
    // In SQL a comparison with NULL is not true, so products without a printing point are not
    // returned, just those set to a different one.
    o.where = QStringLiteral("produto.id_config_ponto_impressao <> ?");
    o.whereArgs = {idPontoImpressao};
    return getFull(o);
}

std::vector<ProdutoDto> ProdutoRepositoryLocal::getProdutosByIdPontoImpressao(const QString& idPontoImpressao) const
{
    QueryOptions o;
    o.where = QStringLiteral("produto.id_config_ponto_impressao = ?");
    o.whereArgs = {idPontoImpressao};
    return getFull(o);
}

std::vector<ProdutoDto> ProdutoRepositoryLocal::getByFilters(const std::optional<QString>& codigoBarras,
                                                             bool somenteComEstoqueAbaixoMinimo) const
{
    QStringList conditions;
    QueryOptions o;
    // A missing stock quantity counts as 0. With a minimum of 5, a stock of 4 or NULL is listed
    // and a stock of 5 is not. A minimum of 0 or NULL leaves the product out.
    if (somenteComEstoqueAbaixoMinimo)
        conditions << QStringLiteral("COALESCE(produto.qtd_estoque, 0) < produto.qtd_estoque_minimo AND "
                                     "produto.qtd_estoque_minimo > 0");
    if (codigoBarras && !codigoBarras->trimmed().isEmpty()) {
        // Driven by the barcode index: the catalogue is never scanned for one code.
        conditions << QStringLiteral("produto.id_produto IN (SELECT cb.id_produto FROM prod_cod_barras cb WHERE "
                                     "cb.codigo_barra = ? AND cb.data_hora_deletado IS NULL)");
        // Trimming serves the test for a blank code alone; the code is bound as given, blanks
        // included.
        o.whereArgs << *codigoBarras;
    }
    // With neither filter the condition is empty and the whole catalogue is read.
    o.where = conditions.join(QStringLiteral(" AND "));
    return getFull(o);
}

bool ProdutoRepositoryLocal::existsProdutoAtivo(const std::optional<QString>& idSubgrupo,
                                                const std::optional<QString>& codBarras) const
{
    // The left join lets a product without barcodes count when no code is asked for. EXISTS stops
    // at the first match and keeps the answer at 0 or 1, however many barcode rows a product has.
    // With both filters set, one product has to satisfy both.
    QString sql = QStringLiteral("SELECT EXISTS (SELECT 1 FROM produto LEFT JOIN prod_cod_barras ON "
                                 "prod_cod_barras.id_produto = produto.id_produto WHERE produto.data_hora_deletado IS NULL");
    QVariantList args;
    if (idSubgrupo) {
        sql += QStringLiteral(" AND produto.id_prod_subgrupo = ?");
        args << *idSubgrupo;
    }
    if (codBarras) {
        sql += QStringLiteral(" AND prod_cod_barras.codigo_barra = ? AND prod_cod_barras.data_hora_deletado IS NULL");
        args << *codBarras;
    }
    sql += QLatin1Char(')');
    return SQFLiteHelper::getDb()->scalar(sql, args).toInt() == 1;
}

std::vector<ProdutoDto> ProdutoRepositoryLocal::getByListCodigoBarras(const QStringList& codigos) const
{
    std::vector<ProdutoDto> out;
    // Codes are bound in chunks of 500, each a full read with its children. The result follows the
    // order of the chunks, not the order of the codes passed in, and a code that no active product
    // has leaves no trace.
    constexpr qsizetype kPorVez = 500;
    for (qsizetype from = 0; from < codigos.size(); from += kPorVez) {
        const QStringList parte = codigos.mid(from, kPorVez);
        QueryOptions o;
        QString marks = QStringLiteral("?");
        for (qsizetype i = 1; i < parte.size(); ++i) marks += QStringLiteral(",?");
        for (const QString& c : parte) o.whereArgs << c;
        o.where = QStringLiteral("produto.id_produto IN (SELECT cb.id_produto FROM prod_cod_barras cb WHERE "
                                 "cb.data_hora_deletado IS NULL AND cb.codigo_barra IN (%1))")
                      .arg(marks);
        // Within one chunk IN already gives a product once, so the search for repeats is skipped
        // while `from` is 0. Later chunks compare against all the products taken so far.
        for (ProdutoDto& p : getFull(o)) {
            // A product found by codes of two chunks comes once.
            const bool repetido = from > 0 && std::any_of(out.begin(), out.end(), [&](const ProdutoDto& q) {
                                      return q.base.id == p.base.id;
                                  });
            if (!repetido) out.push_back(std::move(p));
        }
    }
    return out;
}

// A lighter read than getFull for when just the stock is needed. Ids that are unknown or belong to
// a deleted product are absent from the result, so a caller has to check for the key and not
// assume a stock of zero.
QHash<QString, ProdutoRepositoryLocal::Estoque> ProdutoRepositoryLocal::getEstoquesByIds(const QStringList& ids, Transaction* txn) const
{
    QHash<QString, Estoque> out;
    out.reserve(ids.size());
    auto shared = txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = txn ? txn->db() : *shared;
    constexpr qsizetype kPorVez = 500;
    for (qsizetype from = 0; from < ids.size(); from += kPorVez) {
        // The last chunk is shorter: with 1200 ids, n is 500, 500 and then 200. It sets both the
        // number of marks and the number of values, which have to agree.
        const qsizetype n = std::min(kPorVez, ids.size() - from);
        QString marks = QStringLiteral("?");
        for (qsizetype i = 1; i < n; ++i) marks += QStringLiteral(",?");
        QVariantList args;
        args.reserve(n);
        for (qsizetype i = 0; i < n; ++i) args << ids[from + i];
        // The joins of fromProduto: the same products a full read finds.
        db.forEachCursor(QStringLiteral("SELECT produto.id_produto, produto.qtd_estoque, prod_unidade.numero_casas_decimais") +
                             fromProduto() + QStringLiteral(" WHERE produto.id_produto IN (") + marks +
                             QStringLiteral(") AND produto.data_hora_deletado IS NULL"),
                         args, [&](const RowCursor& r) {
                             Estoque e;
                             e.qtdEstoque = r.real(1);
                             // Keeps a NULL number of decimals apart from 0, and leaves
                             // casasDecimaisEstoque to decide from it and the quantity.
                             const std::optional<int> casas = r.isNull(2) ? std::nullopt : std::optional<int>(int(r.integer(2)));
                             e.numeroCasasDecimaisEstoque = ProdutoDto::casasDecimaisEstoque(e.qtdEstoque, casas);
                             out.insert(r.text(0), e);
                         });
    }
    return out;
}

// Writes cost, margin and price as they are given, without recomputing one from the others. Unlike
// atualizarUmProduto, an id that matches no product is passed over quietly. Committing is up to
// the caller, so the changes of one list can be kept or undone together.
void ProdutoRepositoryLocal::salvarGerenciaCusto(const std::vector<ProdutoGerenciaCustoDto>& custos, Transaction& txn)
{
    for (const ProdutoGerenciaCustoDto& c : custos) {
        try {
            txn.db().execute(
                QStringLiteral("UPDATE produto SET preco_custo = ?, margem = ?, preco_venda = ? WHERE id_produto = ?"),
                {c.precoCusto, c.margem, c.precoVenda, c.idProduto});
        } catch (const SqliteException& e) {
            SQFLiteHelper::throwable(e, e.stackTrace(), QStringLiteral("produto"), c.idProduto, Operacao::Update);
        }
    }
}

void ProdutoRepositoryLocal::deletarCodigosBarras(const std::vector<ProdCodBarrasDto>& codigos, Transaction& txn)
{
    // Goes through the barcode repository instead of a statement here, so that class's own delete
    // rules apply. The products in memory are not changed and still list these codes until they
    // are read again.
    for (const ProdCodBarrasDto& c : codigos) codigosBarras_->deleteInTransaction(c, txn);
}

void ProdutoRepositoryLocal::salvarCodigoBarras(ProdCodBarrasDto& codigo, Transaction& txn)
{
    codigosBarras_->saveInTransaction(codigo, txn);
}

ProdutoRepositoryLocal::~ProdutoRepositoryLocal() = default;

// Generates the code of the three base templates for ProdutoDto in this unit. Their member
// definitions have to be visible here, or other units that rely on these instances will fail to
// link.
template class BaseRepositoryLocal<ProdutoDto>;
template class EntityRepositoryLocal<ProdutoDto>;
template class ParentTableRepositoryLocal<ProdutoDto>;
