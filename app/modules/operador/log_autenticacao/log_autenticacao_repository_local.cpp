/*
 * Maps authorisation requests to and from their table, names their kinds, and reads the log page's
 * lines. getRegistos first loads operators and devices into sorted vectors, then runs one query on
 * the log alone and matches each line's ids by binary search, which does the work of two joins.
 * The kind table is shared by the texts and by getByValue, which checks each stored number on the
 * way in. The service passes saving to BaseService and reading to the repository.
 */
#include "modules/operador/log_autenticacao/log_autenticacao_repository_local.h"

#include <algorithm>

#include <QHash>

#include "modules/operador/repositories/log_autenticacao_schema.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/repositories/base_service.h"
#include "shared/services/logger.h"
#include "shared/sqflite/cursor_time.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/table_schema.h"

namespace {

// The name is read as Latin-1 and the description as UTF-8, so accents belong in descricao only.
struct Tipo {
    const char* nome;
    const char* descricao;
};
// In stored order: the position is the stored number.
constexpr Tipo kTipos[] = {
    {"descontoItem", "Permissão de desconto no item."},
    {"descontoVenda", "Permissão de desconto na venda."},
    {"cancelamentoItem", "Permissão de cancelamento de item."},
    {"cancelamentoVenda", "Permissão de cancelamento de venda."},
    {"cancelamentoOperacaoVenda", "Permissão de cancelamento de operação de venda."},
    {"cancelamentoOperacaoSangria", "Permissão de cancelamento de operação de sangria."},
    {"cancelamentoOperacaoSuprimento", "Permissão de cancelamento de operação de suprimento."},
    {"abrirGaveta", "Permissão para abrir a gaveta de dinheiro."},
    {"cancelamentoTaxaObrigatoria", "Permissão para remover taxa obrigatória."},
    {"cancelamentoFormaPagamento", "Permissão para remover forma de pagamento."},
    {"reimpressaoTicket", "Permissão para reimprimir o ticket de atendimento."},
    {"transferenciaDeItensNoAtendimento", "Permissão para transferir produtos entre mesas."},
    {"limiteConsumo", "Permissão para alterar o limite de consumo do atendimento."},
    {"cadastrarItemComplemento", "Permissão para cadastrar item de complemento."},
    {"proximaAutenticacao", ""},
};
// Fifteen entries, so the valid numbers are 0 to 14. A new kind needs a line here and an
// enumerator at the same position, or texts and numbers drift apart.
constexpr qint64 kQuantidadeTipos = sizeof(kTipos) / sizeof(kTipos[0]);

bool preenchido(const QString& v) { return !v.trimmed().isEmpty(); }
// Gives the same answer as preenchido, but for plain ASCII without building a QString. With "\t 7"
// the tab and the space are passed over and the 7 answers true.
bool preenchidoUtf8(QByteArrayView v)
{
    for (const char c : v) {
        // Beyond ASCII a blank may take several bytes, so the first such byte hands the whole text
        // to the Unicode test.
        if (static_cast<unsigned char>(c) >= 0x80) return preenchido(QString::fromUtf8(v));
        if (c != ' ' && (c < '\t' || c > '\r')) return true;
    }
    return false;
}

// The id of a (device id, name) pair, or the id itself: the two sides of a search by halves.
QByteArrayView chaveDispositivo(const std::pair<QByteArray, QString>& par) { return par.first; }
QByteArrayView chaveDispositivo(QByteArrayView id) { return id; }

// The operators' times repeat on every line of theirs: each text is parsed once per query.
class HorasLog {
public:
    std::optional<QDateTime> of(const Row& row, QStringView coluna)
    {
        const QString texto = row.text(coluna);
        // Blank text means no time and is not worth an entry in the cache.
        if (!preenchido(texto)) return std::nullopt;
        // The key is the text alone, so equal times in different columns share one entry. Looking
        // for the entry, not for a value, lets a text that gave no time count as known and not be
        // parsed again.
        auto it = horas_.constFind(texto);
        if (it != horas_.constEnd()) return *it;
        const std::optional<QDateTime> lida = DbTime::fromVariant(row.value(coluna));
        horas_.insert(texto, lida);
        return lida;
    }

private:
    QHash<QString, std::optional<QDateTime>> horas_;
};

// An operator as the log page shows it (no password), from the operator's own columns; an
// unknown role reads as administrator. With no row (`row` null) every field stays empty, as a
// left join without a match gives it.
OperadorDto operadorDe(const Row* row, HorasLog& horas)
{
    OperadorDto o;
    if (row) {
        o.base.id = row->optText(u"id_operador");
        o.base.dataHoraCriado = horas.of(*row, u"data_hora_criado");
        o.base.dataHoraUltimaAlteracao = horas.of(*row, u"data_hora_ultima_alteracao");
        o.base.dataHoraDeletado = horas.of(*row, u"data_hora_deletado");
        o.nome = row->optText(u"nome");
        o.login = row->text(u"login");
    }
    // A NULL role is passed on as no value, not as the number 0. With no row the role still ends
    // up filled, as admin, unlike the other fields.
    o.funcao = funcaoOperadorByValue(!row || row->isNull(u"funcao") ? std::nullopt : std::optional<qint64>(row->integer(u"funcao")))
                   .value_or(EnumFuncaoOperador::admin);
    return o;
}

}  // namespace

QString TipoAutenticacao::descricao(EnumTipoAutenticacao tipo)
{
    // Indexes without a range check, so tipo must be one of the named kinds; getByValue ensures
    // this for numbers read from the table.
    return QString::fromUtf8(kTipos[static_cast<int>(tipo)].descricao);
}

QString TipoAutenticacao::toString(EnumTipoAutenticacao tipo)
{
    // For abrirGaveta, position 7, this gives "EnumTipoAutenticacao.abrirGaveta".
    return QStringLiteral("EnumTipoAutenticacao.") + QString::fromLatin1(kTipos[static_cast<int>(tipo)].nome);
}

EnumTipoAutenticacao TipoAutenticacao::getByValue(std::optional<qint64> value)
{
    // 0 and 14 pass; -1, 15 and a missing value go on to the error below. The cast comes after the
    // check, so no enum value outside the table is made.
    if (value && *value >= 0 && *value < kQuantidadeTipos) return static_cast<EnumTipoAutenticacao>(*value);
    ErroEnumException erro(QStringLiteral("EnumTipoAutenticacao"), value ? QString::number(*value) : QStringLiteral("null"));
    // Logged before the throw, so the bad number is on record even where a caller swallows the
    // exception.
    Logger::saveLogFile(erro.message() + QLatin1Char('\n') + erro.detail(), QString(), true);
    throw erro;
}

LogAutenticacaoDto LogAutenticacaoDto::novo(const std::optional<QString>& detalhes, const QString& idOperadorLogado,
                                            EnumTipoAutenticacao tipo)
{
    // autorizada keeps its default: a request counts as denied until the caller sets it otherwise.
    LogAutenticacaoDto d;
    d.detalhes = detalhes;
    d.idOperadorLogado = idOperadorLogado;
    d.tipoAutenticacao = tipo;
    d.idDispositivo = BaseCentralizadaContext::idDispositivo();
    return d;
}

void LogAutenticacaoRepositoryLocal::create(Batch& batch) const { logAutenticacaoTable().create(batch); }

ColumnValues LogAutenticacaoRepositoryLocal::toMap(const LogAutenticacaoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    // An absent text becomes an invalid QVariant, which keeps "no authoriser" apart from an empty
    // string.
    auto opcional = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
    m.push_back({QStringLiteral("id_operador_autorizador"), opcional(r.idOperadorAutorizador)});
    m.push_back({QStringLiteral("id_operador_logado"), r.idOperadorLogado});
    m.push_back({QStringLiteral("detalhes"), opcional(r.detalhes)});
    // The number is the enumerator's position, so reordering the enum would change the meaning of
    // rows already saved.
    m.push_back({QStringLiteral("tipo_autenticacao"), static_cast<int>(r.tipoAutenticacao)});
    // Granted is the number 1, the value that both fromMap and the query in getRegistos test for.
    m.push_back({QStringLiteral("autorizada"), r.autorizada ? 1 : 0});
    return m;
}

LogAutenticacaoDto LogAutenticacaoRepositoryLocal::fromMap(const Row& row) const
{
    LogAutenticacaoDto d;
    d.base = baseFromMap(row);
    d.idOperadorLogado = row.text(u"id_operador_logado");
    d.idOperadorAutorizador = row.optText(u"id_operador_autorizador");
    d.detalhes = row.optText(u"detalhes");
    // A NULL kind is handed over as no value and therefore throws, instead of passing for 0, which
    // is descontoItem.
    d.tipoAutenticacao = TipoAutenticacao::getByValue(
        row.isNull(u"tipo_autenticacao") ? std::nullopt : std::optional<qint64>(row.integer(u"tipo_autenticacao")));
    d.autorizada = row.integer(u"autorizada") == 1;
    d.idDispositivo = row.text(u"id_dispositivo");
    return d;
}

std::vector<RegistroAutenticacaoDto> LogAutenticacaoRepositoryLocal::getRegistos(const FiltroRegistrosAutenticacao& f) const
{
    auto db = SQFLiteHelper::getDb();
    HorasLog horas;
    // The operators are few and repeat on every line: read once and matched here by id, instead
    // of joined and mapped again on each of thousands of lines.
    // Sorted by id and searched by halves: cheaper than hashing the id of every line.
    // The ids as stored (UTF-8), so a line's ids are matched without a text built for them.
    std::vector<std::pair<QByteArray, OperadorDto>> operadores;
    // Operators marked as deleted are read too, so old lines still show who asked. The password
    // column is not selected.
    db->forEachRow(QStringLiteral("SELECT id_operador, data_hora_criado, data_hora_ultima_alteracao, data_hora_deletado, nome, "
                                  "login, funcao FROM operador WHERE id_operador IS NOT NULL"),
                   {}, [&](const Row& row) { operadores.emplace_back(row.text(u"id_operador").toUtf8(), operadorDe(&row, horas)); });
    std::sort(operadores.begin(), operadores.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The pointer leads into operadores, so the vector must not grow or be sorted again once lines
    // are being matched.
    auto operador = [&operadores](QByteArrayView id) -> const OperadorDto* {
        // lower_bound gives the first id not less than the one sought, which may be a neighbour;
        // the comparison after it tells a hit from a miss.
        const auto it = std::lower_bound(operadores.cbegin(), operadores.cend(), id,
                                         [](const auto& par, QByteArrayView chave) { return QByteArrayView(par.first) < chave; });
        return it != operadores.cend() && QByteArrayView(it->first) == id ? &it->second : nullptr;
    };

    // The devices too: a left join of them, done here. A device id of several rows gives the
    // line once per row, in the table's order, as the join would.
    std::vector<std::pair<QByteArray, QString>> dispositivos;
    db->forEachCursor(QStringLiteral("SELECT id_dispositivo, nome FROM dispositivo_cliente WHERE id_dispositivo IS NOT NULL "
                                     "ORDER BY rowid"),
                      {}, [&](const RowCursor& row) { dispositivos.emplace_back(row.text(0).toUtf8(), row.text(1)); });
    // A stable sort, unlike the one for operators: rows with equal ids keep the rowid order the
    // query gave them.
    std::stable_sort(dispositivos.begin(), dispositivos.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // Rows marked as deleted are left out here. Each filter below adds one AND with its
    // placeholders and appends its values in the same step, since SQLite pairs them by position.
    QString sql = QStringLiteral(
        "SELECT logs.id_log_autenticacao, logs.data_hora_criado, logs.data_hora_ultima_alteracao, "
        "logs.data_hora_deletado, logs.id_operador_logado, logs.id_operador_autorizador, logs.autorizada, "
        "logs.tipo_autenticacao, logs.detalhes, logs.id_dispositivo "
        "FROM log_autenticacao logs "
        "WHERE logs.data_hora_deletado IS NULL");
    QVariantList args;
    // Both ends count in all three forms, as BETWEEN includes its limits. A start later than the
    // end matches nothing.
    if (f.dataHoraInicial && f.dataHoraFinal) {
        sql += QStringLiteral(" AND logs.data_hora_criado BETWEEN ? AND ?");
        args << DbTime::toVariant(f.dataHoraInicial) << DbTime::toVariant(f.dataHoraFinal);
    } else if (f.dataHoraInicial) {
        sql += QStringLiteral(" AND logs.data_hora_criado >= ?");
        args << DbTime::toVariant(f.dataHoraInicial);
    } else if (f.dataHoraFinal) {
        sql += QStringLiteral(" AND logs.data_hora_criado <= ?");
        args << DbTime::toVariant(f.dataHoraFinal);
    }
    if (f.idOperadorLogado) {
        sql += QStringLiteral(" AND logs.id_operador_logado = ?");
        args << *f.idOperadorLogado;
    }
    if (f.idOperadorAutorizador) {
        sql += QStringLiteral(" AND logs.id_operador_autorizador = ?");
        args << *f.idOperadorAutorizador;
    }
    if (f.idDispositivo) {
        sql += QStringLiteral(" AND logs.id_dispositivo = ?");
        args << *f.idDispositivo;
    }
    // When the flag is set no condition is added, so granted and denied lines come together, not
    // the denied ones alone.
    if (!f.mostrarTentativasNegadas) sql += QStringLiteral(" AND logs.autorizada = 1");

    // The query asks for no order; a caller that needs one has to sort the result.
    std::vector<RegistroAutenticacaoDto> out;
    db->forEachCursor(sql, args, [&](const RowCursor& row) {
        // Columns by position, in the order selected, read straight from the statement: this
        // runs once per line of the log.
        auto hora = [&row](int i) { return DbTime::fromCursor(row, i); };
        // A column as stored, or its text for a value stored otherwise.
        QByteArray outro;
        // A view made through outro lasts only until the next fallback overwrites it, so each
        // result must be used before bytes is called again.
        auto bytes = [&row, &outro](int i) {
            const QByteArrayView texto = row.utf8(i);
            if (!texto.isNull()) return texto;
            outro = row.text(i).toUtf8();
            return QByteArrayView(outro);
        };
        // A line whose logged operator is not stored is not shown.
        const OperadorDto* logado = operador(bytes(4));
        if (!logado) return;
        RegistroAutenticacaoDto r;
        r.base.id = row.optText(0);
        r.base.dataHoraCriado = hora(1);
        r.base.dataHoraUltimaAlteracao = hora(2);
        r.base.dataHoraDeletado = hora(3);
        r.operadorLogado = *logado;
        const QByteArrayView autorizador = bytes(5);
        // Three outcomes: a blank id leaves the authoriser absent, a known id copies the operator,
        // and an id with no match gives an operator with an empty name. The page shows the first
        // as a dash.
        if (preenchidoUtf8(autorizador)) {
            const OperadorDto* o = operador(autorizador);
            r.operadorAutorizador = o ? *o : operadorDe(nullptr, horas);
        }
        r.autorizada = row.integer(6) == 1;
        r.tipoAutenticacao =
            TipoAutenticacao::getByValue(row.isNull(7) ? std::nullopt : std::optional<qint64>(row.integer(7)));
        r.detalhes = row.optText(8);
        // A NULL device gives an empty range. equal_range compares both pair with id and id with
        // pair, hence the two chaveDispositivo overloads.
        const auto [de, ate] = row.isNull(9) ? std::pair(dispositivos.cend(), dispositivos.cend())
                                             : std::equal_range(dispositivos.cbegin(), dispositivos.cend(), bytes(9),
                                                                [](const auto& a, const auto& b) { return chaveDispositivo(a) < chaveDispositivo(b); });
        // A line without a known device is kept, with an empty device name.
        if (de == ate) {
            out.push_back(std::move(r));
            return;
        }
        for (auto it = de; it != ate; ++it) {
            // Only the last copy may take r by move; moving earlier would empty it for the next
            // round. With two names A and B, the first pass copies r and sets A, the second moves
            // r and sets B.
            out.push_back(std::next(it) == ate ? std::move(r) : r);
            out.back().nomeDispositivo = it->second;
        }
    });
    return out;
}

// With no repository given, the one on the local database is used, so repository_ is not null
// after construction.
LogAutenticacaoService::LogAutenticacaoService(std::shared_ptr<ILogAutenticacaoRepositoryLocal> repository)
    : repository_(repository ? std::move(repository) : std::make_shared<LogAutenticacaoRepositoryLocal>())
{
}

LogAutenticacaoDto LogAutenticacaoService::saveOrUpdate(LogAutenticacaoDto& record)
{
    BaseService<LogAutenticacaoDto> base(repository_);
    return base.saveOrUpdate(record);
}

std::vector<RegistroAutenticacaoDto> LogAutenticacaoService::getRegistros(const FiltroRegistrosAutenticacao& filtro)
{
    return repository_->getRegistos(filtro);
}

LogAutenticacaoRepositoryLocal::LogAutenticacaoRepositoryLocal() = default;
LogAutenticacaoRepositoryLocal::~LogAutenticacaoRepositoryLocal() = default;

// These pair with the extern template lines of the header: files including it do not instantiate
// the bases themselves and link to the code made here. Removing one would leave them with
// unresolved symbols.
template class BaseRepositoryLocal<LogAutenticacaoDto>;
template class EntityRepositoryLocal<LogAutenticacaoDto>;
template class SingleTableRepositoryLocal<LogAutenticacaoDto>;
