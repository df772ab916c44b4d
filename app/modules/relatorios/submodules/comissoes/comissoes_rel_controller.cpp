/*
 * Computes sales and commission per operator over a period and presents the rows on screen and as
 * CSV or PDF. filtrar stores the filter values, then runs the query, the sort and the totals as
 * one background job and publishes the result in a single action. An export uses those stored
 * values and the published rows, not the current choices of a filter panel. The rounded amounts
 * come from the row type itself, so sorting, totals, screen and report work with the same figures.
 */
#include "modules/relatorios/submodules/comissoes/comissoes_rel_controller.h"

#include <algorithm>
#include <exception>
#include <numeric>

#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_controller.h"
#include "modules/relatorios/components/relatorio_exportacao.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/cursor_time.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"
#include "utilvano/extensions/double_extension.h"

// An operator without sales gives 0 instead of a division by zero. Otherwise the average is
// rounded to cents: 100.00 over 3 sales gives 33.33.
double ComissaoRelDto::ticketMedio() const
{
    return qtdAtendimentos == 0 ? 0.0 : DoubleExtension::toRound(valorTotalAtendimentos / qtdAtendimentos, 2);
}

// The rate is in percent, not a fraction: 250.00 at 5 gives 12.50.
double ComissaoRelDto::valorTotalComissao() const
{
    return DoubleExtension::toRound(valorTotalAtendimentos * comissaoPercentual / 100, 2);
}

std::vector<ComissaoRelDto> ComissoesRelService::getComissoes(bool ascendente, std::optional<QDateTime> fim, std::optional<QDateTime> inicio,
                                                             std::optional<OperadorDto> operador, std::optional<TaxaServicoDto> taxaServico,
                                                             EnumTipoComissaoRel tipo) const
{
    // Removed items are left out as every other sales query leaves them out.
    QStringList condicoes{QStringLiteral("comissao.venda_item_cancelado = ?"), QStringLiteral("comissao.venda_item_data_hora_deletado IS NULL"),
                          QStringLiteral("comissao.venda_data_hora_deletado IS NULL"),
                          QStringLiteral("comissao.venda_data_hora_finalizada IS NOT NULL"), QStringLiteral("operador.data_hora_deletado IS NULL")};
    // The arguments are positional: the 0 answers the first condition's mark, and each optional
    // condition below must add its text and its value together, in the same order.
    QVariantList args{0};
    // Both ends of the period are inclusive and refer to when the sale was finished, not when it
    // was created. The bounds go in as text, so DbTime::toText has to produce the form in which
    // the column is stored.
    if (inicio) {
        condicoes << QStringLiteral("comissao.venda_data_hora_finalizada >= ?");
        args << DbTime::toText(*inicio);
    }
    if (fim) {
        condicoes << QStringLiteral("comissao.venda_data_hora_finalizada <= ?");
        args << DbTime::toText(*fim);
    }
    if (operador) {
        condicoes << QStringLiteral("operador.id_operador = ?");
        args << operador->base.id.value_or(QString());
    }
    if (taxaServico) {
        // A fee taken off the sale (removed row) is not on it.
        condicoes << QStringLiteral("EXISTS (SELECT 1 FROM venda_taxa_servico WHERE venda_taxa_servico.id_venda = comissao.venda_id_venda "
                                    "AND venda_taxa_servico.id_taxa_servico = ? AND venda_taxa_servico.selecionada = 1 "
                                    "AND venda_taxa_servico.data_hora_deletado IS NULL)");
        args << taxaServico->base.id.value_or(QString());
    }
    // One type takes the operator's present rate, the other the plain average of the rates stored
    // with the items, not weighted by value: items at 10 and 2 give 6 whatever they cost. The
    // chosen expression holds no argument mark, so the order of args does not change.
    const QString percentual = tipo == EnumTipoComissaoRel::valorAtual ? QStringLiteral("operador.comissao_percentual")
                                                                        : QStringLiteral("AVG(comissao.venda_item_comissao_percentual)");
    // An item belongs to its own operator, or to the sale's when it has none. A sale with three
    // items of one operator counts once, and one shared by two operators counts once for each. The
    // fee is taken off the item's total, so 110 with a fee of 10 adds 100. A sale without items
    // drops out despite the LEFT JOIN, because its null cancelado fails the first condition.
    const QString sql =
        QStringLiteral(
            "SELECT operador.id_operador, operador.data_hora_criado AS operador_data_hora_criado, "
            "operador.data_hora_deletado AS operador_data_hora_deletado, "
            "operador.data_hora_ultima_alteracao AS operador_data_hora_ultima_alteracao, operador.nome AS operador_nome, "
            "operador.login AS operador_login, operador.funcao AS operador_funcao, "
            "operador.comissao_percentual AS operador_comissao_percentual, %1 AS comissao_percentual, "
            "COUNT(DISTINCT comissao.venda_id_venda) AS qtd_atendimentos, "
            "SUM(comissao.venda_item_valor_total_operacao - comissao.venda_item_taxa_servico_reais_operacao) AS valor_total_atendimentos "
            "FROM (SELECT venda.id_venda AS venda_id_venda, venda.data_hora_deletado AS venda_data_hora_deletado, "
            "venda.data_hora_finalizada AS venda_data_hora_finalizada, venda_item.comissao_percentual AS venda_item_comissao_percentual, "
            "venda_item.valor_total_operacao AS venda_item_valor_total_operacao, "
            "venda_item.taxa_servico_reais_operacao AS venda_item_taxa_servico_reais_operacao, venda_item.cancelado AS venda_item_cancelado, "
            "venda_item.data_hora_deletado AS venda_item_data_hora_deletado, "
            "COALESCE(venda_item.id_operador, venda.id_operador) AS id_operador "
            "FROM venda LEFT JOIN venda_item ON venda_item.id_venda = venda.id_venda) comissao "
            "INNER JOIN operador ON operador.id_operador = comissao.id_operador WHERE %2 "
            "GROUP BY operador.id_operador ORDER BY operador.nome COLLATE NOCASE %3")
            .arg(percentual, condicoes.join(QStringLiteral(" AND ")), ascendente ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    std::vector<ComissaoRelDto> out;
    // Columns are read by position, so the numbers below must follow any change in the SELECT
    // list.
    SQFLiteHelper::getDb()->forEachCursor(sql, args, [&out](const RowCursor& c) {
        ComissaoRelDto d;
        d.operador.base.id = c.optText(0);
        d.operador.base.dataHoraCriado = DbTime::fromCursor(c, 1);
        d.operador.base.dataHoraDeletado = DbTime::fromCursor(c, 2);
        d.operador.base.dataHoraUltimaAlteracao = DbTime::fromCursor(c, 3);
        d.operador.nome = c.optText(4);
        d.operador.login = c.text(5);
        // A code that maps to no role leaves the DTO's initial funcao in place.
        if (const auto f = funcaoOperadorByValue(c.isNull(6) ? std::nullopt : std::optional<qint64>(c.integer(6)))) d.operador.funcao = *f;
        d.operador.comissaoPercentual = c.real(7, 0.0);
        d.comissaoPercentual = c.real(8, 0.0);
        d.qtdAtendimentos = static_cast<int>(c.integer(9));
        d.valorTotalAtendimentos = c.real(10, 0.0);
        out.push_back(std::move(d));
    });
    return out;
}

ComissoesRelController::ComissoesRelController(std::shared_ptr<IComissoesRelService> service, Ambiente ambiente)
    : service_(std::move(service)), ambiente_(std::move(ambiente))
{
}

void ComissoesRelController::setGerandoRelatorio(bool value)
{
    action([&] { gerandoRelatorio = value; });
}

// Sorts by the chosen amount; for usuario it returns at once, as the query has already ordered by
// name in the wanted direction. Equal amounts keep that name order.
void ComissoesRelController::ordenar(std::vector<ComissaoRelDto>& linhas, EnumOrdenacaoComissaoRel ordem, bool ascendente)
{
    if (ordem == EnumOrdenacaoComissaoRel::usuario) return;
    const size_t n = linhas.size();
    // The keys are computed once per row, since the comparison would otherwise round the same
    // amounts again and again.
    std::vector<double> chaves;
    chaves.reserve(n);
    for (const ComissaoRelDto& l : linhas)
        chaves.push_back(ordem == EnumOrdenacaoComissaoRel::comissao      ? l.valorTotalComissao()
                         : ordem == EnumOrdenacaoComissaoRel::ticketMedio ? l.ticketMedio()
                                                                          : l.valorTotalAtendimentos);
    std::vector<size_t> idx(n);
    std::iota(idx.begin(), idx.end(), size_t{0});
    // Sorts positions, not rows: keys 30, 10, 20 ascending give 1, 2, 0. Descending swaps the
    // operands instead of reversing the result, so ties stay in query order both ways.
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return ascendente ? chaves[a] < chaves[b] : chaves[b] < chaves[a]; });
    std::vector<ComissaoRelDto> ordenadas;
    ordenadas.reserve(n);
    // Each row is moved exactly once; linhas then holds emptied rows until it is replaced below.
    for (size_t i : idx) ordenadas.push_back(std::move(linhas[i]));
    linhas = std::move(ordenadas);
}

// Runs one filter from start to end. The parameters are taken by value because they are needed
// after the coroutine suspends.
QCoro::Task<void> ComissoesRelController::filtrar(bool ascendente, std::optional<QDateTime> fim, std::optional<QDateTime> inicio,
                                                  std::optional<OperadorDto> operador, EnumOrdenacaoComissaoRel ordenacao,
                                                  std::optional<TaxaServicoDto> taxaServico, EnumTipoComissaoRel tipo)
{
    action([&] { loading = true; });
    // Kept for filtros(), which prints them in the report's heading.
    inicio_ = inicio;
    fim_ = fim;
    operador_ = operador;
    taxaServico_ = taxaServico;
    std::exception_ptr erro;
    try {
        auto servico = service_;
        // The results live in shared objects because the job holds copies of everything it uses:
        // it writes through its copies and the coroutine reads the same objects after the await.
        // The observables are not touched in the job.
        auto linhas = std::make_shared<std::vector<ComissaoRelDto>>();
        auto comissao = std::make_shared<double>(0.0);
        auto vendas = std::make_shared<int>(0);
        std::function<void()> consulta = [=] {
            *linhas = servico->getComissoes(ascendente, fim, inicio, operador, taxaServico, tipo);
            ordenar(*linhas, ordenacao, ascendente);
            // The total adds the rounded commissions, so it agrees with the rows shown: two rows
            // of 1.004 count as 1.00 each and give 2.00, not 2.01.
            for (const ComissaoRelDto& c : *linhas) {
                *comissao += c.valorTotalComissao();
                *vendas += c.qtdAtendimentos;
            }
        };
        // The environment may supply its own runner; without one the job goes to Background::run.
        QCoro::Task<void> rodando = ambiente_.emSegundoPlano ? ambiente_.emSegundoPlano(consulta) : Background::run(consulta);
        co_await std::move(rodando);
        // One action for all four values, so that observers do not see new rows with old totals or
        // with the label of the other commission type. After a failed query this is skipped and
        // the earlier rows stay.
        action([&] {
            tipoComissao = tipo;
            comissoes_ = Linhas(linhas);
            comissaoTotal_ = *comissao;
            qtdVendasTotal_ = *vendas;
        });
    } catch (...) {
        // Kept instead of leaving at once, so that the flags below are set on failure too; without
        // that, loading would stay true. The caller gets the exception afterwards.
        erro = std::current_exception();
    }
    action([&] {
        filtrado = true;
        loading = false;
    });
    if (erro) std::rethrow_exception(erro);
}

// The six cells must stay in the order of the columns that gerarReport adds, since the two are
// matched by position.
std::vector<QVariant> ComissoesRelController::linhaRelatorio(const ComissaoRelDto& c)
{
    return {c.operador.nome.value_or(QString()), c.valorTotalAtendimentos, static_cast<double>(c.qtdAtendimentos), c.ticketMedio(),
            c.comissaoPercentual, c.valorTotalComissao()};
}

// Words one row for the screen. tipo must be the one the rows were queried with, as it decides
// whether the rate is called an average or the current one.
RelatorioLinha ComissoesRelController::linhaTela(const ComissaoRelDto& c, EnumTipoComissaoRel tipo)
{
    RelatorioLinha l;
    l.titulo = c.operador.nome.value_or(QString());
    l.valor = DoubleExtension::money(c.valorTotalComissao());
    const QString comissao = QStringLiteral("Comissão ") +
                             (tipo == EnumTipoComissaoRel::valorVendido ? QStringLiteral("média") : QStringLiteral("atual")) +
                             QStringLiteral(": ") + DoubleExtension::numberFormat(c.comissaoPercentual, 2) + QLatin1Char('%');
    l.subs.push_back({{}, QStringLiteral("Total: ") + DoubleExtension::money(c.valorTotalAtendimentos), comissao});
    l.subs.push_back({{}, QStringLiteral("Qtd. vendas: ") + QString::number(c.qtdAtendimentos), {}});
    l.subs.push_back({{}, QStringLiteral("Ticket médio: ") + DoubleExtension::money(c.ticketMedio()), {}});
    return l;
}

// Lists only the filters that were set, from the values stored by filtrar.
std::vector<ReportFilter> ComissoesRelController::filtros() const
{
    std::vector<ReportFilter> f;
    if (auto periodo = filtroPeriodoRelatorio(inicio_, fim_)) f.push_back(*periodo);
    if (operador_) f.push_back({QStringLiteral("Usuário: "), operador_->nome.value_or(QString())});
    if (taxaServico_) f.push_back({QStringLiteral("Taxa de serviço: "), taxaServico_->nome.value_or(QString())});
    return f;
}

// Builds the report's layout without its rows. It needs the company record for the heading and
// throws without one, while a missing receipt configuration falls back to a default one.
std::shared_ptr<Report<ComissaoRelDto>> ComissoesRelController::gerarReport()
{
    const std::optional<DadosEmpresaDto> empresa = ambiente_.dadosEmpresa ? ambiente_.dadosEmpresa() : std::nullopt;
    if (!empresa) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));
    const ConfigComprovantesDto config = ambiente_.configComprovantes ? ambiente_.configComprovantes() : ConfigComprovantesDto{};
    auto r = std::make_shared<Report<ComissaoRelDto>>();
    r->title = QStringLiteral("Comissões");
    r->subtitle = empresa->nome.value_or(QString());
    r->filters = filtros();
    const auto dinheiro = TypeFormat::moneyWithoutSymbol;
    r->columns.push_back(ReportColumn(QStringLiteral("Usuário"), 4, ReportAlignment::centerLeft));
    r->columns.push_back(ReportColumn(QStringLiteral("Total*"), 2, ReportAlignment::centerRight).format(dinheiro).total());
    r->columns.push_back(ReportColumn(QStringLiteral("Qtd. vendas"), 2, ReportAlignment::centerRight).format(TypeFormat::formatted).total());
    // A sum of averages means nothing: the column has no total.
    r->columns.push_back(ReportColumn(QStringLiteral("Ticket médio"), 2, ReportAlignment::centerRight).format(TypeFormat::formatted));
    // A rate cannot be added up across operators, so this column has no total either.
    r->columns.push_back(ReportColumn(QStringLiteral("Comissão %"), 2, ReportAlignment::centerRight).format(dinheiro));
    r->columns.push_back(ReportColumn(QStringLiteral("Comissão R$"), 2, ReportAlignment::centerRight).format(dinheiro).total());
    r->toRow = &ComissoesRelController::linhaRelatorio;
    r->observation = QStringLiteral("* O valor total considera os descontos, acréscimos e complementos.\n* O valor total não considera taxas.");
    r->logo = empresa->logoEmpresa;
    r->showLogo = config.habilitadoLogoEmpresa;
    r->environment = ambiente_.report;
    return r;
}

QCoro::Task<void> ComissoesRelController::exportarParaCsv() { return exportar(false); }

QCoro::Task<void> ComissoesRelController::exportarParaPdf() { return exportar(true); }

// Both exports go through here, with the rows last published by filtrar. The callbacks hold this,
// so the controller must outlive the returned task; the second one drives gerandoRelatorio.
QCoro::Task<void> ComissoesRelController::exportar(bool pdf)
{
    return RelatorioExportacao::exportarLinhas<ComissaoRelDto>([this] { return gerarReport(); }, comissoes_.peek(), pdf,
                                                               [this](bool v) { setGerandoRelatorio(v); });
}

QString ComissoesRelController::toString() const
{
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    // Each arg() call fills the lowest markers still left, so the calls must follow the order of
    // the text. The rows appear only as their number.
    return QStringLiteral("loading: %1,\nfiltrado: %2,\ncomissoes: %3,\ntipoComissao: %4,\ncomissaoTotal: %5,\nqtdVendasTotal: %6")
        .arg(b(loading.peek()), b(filtrado.peek()))
        .arg(comissoes_.peek()->size())
        .arg(tipoComissao.peek() == EnumTipoComissaoRel::valorVendido ? QStringLiteral("valorVendido") : QStringLiteral("valorAtual"))
        .arg(comissaoTotal_.peek())
        .arg(qtdVendasTotal_.peek());
}
