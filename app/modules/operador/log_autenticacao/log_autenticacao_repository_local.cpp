#include "modules/operador/log_autenticacao/log_autenticacao_repository_local.h"

#include <QHash>

#include "modules/operador/repositories/log_autenticacao_schema.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/repositories/base_service.h"
#include "shared/services/logger.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/table_schema.h"

namespace {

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
constexpr qint64 kQuantidadeTipos = sizeof(kTipos) / sizeof(kTipos[0]);

bool preenchido(const QString& v) { return !v.trimmed().isEmpty(); }

// The operators' times repeat on every line of theirs: each text is parsed once per query.
class HorasLog {
public:
    std::optional<QDateTime> of(const Row& row, QStringView coluna)
    {
        const QString texto = row.text(coluna);
        if (!preenchido(texto)) return std::nullopt;
        auto it = horas_.constFind(texto);
        if (it != horas_.constEnd()) return *it;
        const std::optional<QDateTime> lida = DbTime::fromVariant(row.value(coluna));
        horas_.insert(texto, lida);
        return lida;
    }

private:
    QHash<QString, std::optional<QDateTime>> horas_;
};

// The suffixed column names of one operator, made once.
struct ColunasOperador {
    explicit ColunasOperador(const QString& sufixo)
    {
        auto col = [&sufixo](const char* nome) { return QString::fromLatin1(nome) + sufixo; };
        id = col("id_operador");
        criado = col("data_hora_criado");
        alterado = col("data_hora_ultima_alteracao");
        deletado = col("data_hora_deletado");
        nome = col("nome");
        login = col("login");
        funcao = col("funcao");
    }
    QString id, criado, alterado, deletado, nome, login, funcao;
};

// The operator of a log line from its suffixed columns: what the page shows, an unknown role
// read as administrator.
OperadorDto operadorDe(const Row& row, const ColunasOperador& c, HorasLog& horas)
{
    OperadorDto o;
    o.base.id = row.optText(c.id);
    o.base.dataHoraCriado = horas.of(row, c.criado);
    o.base.dataHoraUltimaAlteracao = horas.of(row, c.alterado);
    o.base.dataHoraDeletado = horas.of(row, c.deletado);
    o.nome = row.optText(c.nome);
    o.login = row.text(c.login);
    o.funcao = funcaoOperadorByValue(row.isNull(c.funcao) ? std::nullopt : std::optional<qint64>(row.integer(c.funcao)))
                   .value_or(EnumFuncaoOperador::admin);
    return o;
}

QString colunasOperador(const QString& alias)
{
    QStringList out;
    for (const char* c : {"id_operador", "data_hora_criado", "data_hora_ultima_alteracao", "data_hora_deletado", "nome",
                          "login", "funcao"})
        out << QStringLiteral("%1.%2 AS %2_%1").arg(alias, QString::fromLatin1(c));
    return out.join(QStringLiteral(", "));
}

}  // namespace

QString TipoAutenticacao::descricao(EnumTipoAutenticacao tipo)
{
    return QString::fromUtf8(kTipos[static_cast<int>(tipo)].descricao);
}

QString TipoAutenticacao::toString(EnumTipoAutenticacao tipo)
{
    return QStringLiteral("EnumTipoAutenticacao.") + QString::fromLatin1(kTipos[static_cast<int>(tipo)].nome);
}

EnumTipoAutenticacao TipoAutenticacao::getByValue(std::optional<qint64> value)
{
    if (value && *value >= 0 && *value < kQuantidadeTipos) return static_cast<EnumTipoAutenticacao>(*value);
    ErroEnumException erro(QStringLiteral("EnumTipoAutenticacao"), value ? QString::number(*value) : QStringLiteral("null"));
    Logger::saveLogFile(erro.message() + QLatin1Char('\n') + erro.detail(), QString(), true);
    throw erro;
}

LogAutenticacaoDto LogAutenticacaoDto::novo(const std::optional<QString>& detalhes, const QString& idOperadorLogado,
                                            EnumTipoAutenticacao tipo)
{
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
    auto opcional = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
    m.push_back({QStringLiteral("id_operador_autorizador"), opcional(r.idOperadorAutorizador)});
    m.push_back({QStringLiteral("id_operador_logado"), r.idOperadorLogado});
    m.push_back({QStringLiteral("detalhes"), opcional(r.detalhes)});
    m.push_back({QStringLiteral("tipo_autenticacao"), static_cast<int>(r.tipoAutenticacao)});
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
    d.tipoAutenticacao = TipoAutenticacao::getByValue(
        row.isNull(u"tipo_autenticacao") ? std::nullopt : std::optional<qint64>(row.integer(u"tipo_autenticacao")));
    d.autorizada = row.integer(u"autorizada") == 1;
    d.idDispositivo = row.text(u"id_dispositivo");
    return d;
}

std::vector<RegistroAutenticacaoDto> LogAutenticacaoRepositoryLocal::getRegistos(const FiltroRegistrosAutenticacao& f) const
{
    static const ColunasOperador logado(QStringLiteral("_operador_logado"));
    static const ColunasOperador autorizador(QStringLiteral("_operador_autorizador"));
    HorasLog horas;
    QString sql = QStringLiteral(
                      "SELECT logs.id_log_autenticacao, logs.data_hora_criado, logs.data_hora_ultima_alteracao, "
                      "logs.data_hora_deletado, logs.id_operador_autorizador AS id_autorizador, logs.autorizada, "
                      "logs.tipo_autenticacao, logs.detalhes, dispositivo_cliente.nome AS nome_dispositivo, %1, %2 "
                      "FROM log_autenticacao logs "
                      "INNER JOIN operador operador_logado ON operador_logado.id_operador = logs.id_operador_logado "
                      "LEFT JOIN operador operador_autorizador ON operador_autorizador.id_operador = logs.id_operador_autorizador "
                      "LEFT JOIN dispositivo_cliente ON dispositivo_cliente.id_dispositivo = logs.id_dispositivo "
                      "WHERE logs.data_hora_deletado IS NULL")
                      .arg(colunasOperador(QStringLiteral("operador_logado")),
                           colunasOperador(QStringLiteral("operador_autorizador")));
    QVariantList args;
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
    if (!f.mostrarTentativasNegadas) sql += QStringLiteral(" AND logs.autorizada = 1");

    std::vector<RegistroAutenticacaoDto> out;
    SQFLiteHelper::getDb()->forEachRow(sql, args, [&](const Row& row) {
        RegistroAutenticacaoDto r;
        r.base = baseFromMap(row);
        r.operadorLogado = operadorDe(row, logado, horas);
        if (preenchido(row.text(u"id_autorizador"))) r.operadorAutorizador = operadorDe(row, autorizador, horas);
        r.nomeDispositivo = row.text(u"nome_dispositivo");
        r.autorizada = row.integer(u"autorizada") == 1;
        r.detalhes = row.optText(u"detalhes");
        r.tipoAutenticacao = TipoAutenticacao::getByValue(
            row.isNull(u"tipo_autenticacao") ? std::nullopt : std::optional<qint64>(row.integer(u"tipo_autenticacao")));
        out.push_back(std::move(r));
    });
    return out;
}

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
