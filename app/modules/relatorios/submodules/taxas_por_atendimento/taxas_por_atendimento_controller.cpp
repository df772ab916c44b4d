/*
 * Reads the service fees charged on finished sales, totals them and turns them into screen rows, a
 * CSV or a PDF grouped by fee. The service runs the SQL and maps each row to a
 * TaxasPorAtendimentoDto. The controller's filtrar runs that query in the background, then
 * replaces the rows and the total that the page and the exports read. The filters of the last
 * filtrar call are kept too, so that a report can name them. Both exports start from gerarReport,
 * whose columns must match linhaRelatorio.
 */
#include "modules/relatorios/submodules/taxas_por_atendimento/taxas_por_atendimento_controller.h"

#include <exception>
#include <unordered_map>

#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_controller.h"
#include "modules/pdv/submodules/venda/repositories/venda_filhos_repository_local.h"
#include "modules/relatorios/components/relatorio_exportacao.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/reports/pdf/report/pdf_report.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

QString TaxasPorAtendimentoDto::identificadorAtendimento() const
{
    // A table takes precedence when both ids are set. With neither, the empty prefix selects the
    // bare identifier.
    const QString prefixo = vendaAtendimento.idMesa ? QStringLiteral("Mesa:") : vendaAtendimento.idComanda ? QStringLiteral("Comanda:") : QString();
    return prefixo.isEmpty() ? vendaAtendimento.identificador : prefixo + QLatin1Char(' ') + vendaAtendimento.identificador;
}

// Builds one statement with a fixed part and up to three optional conditions. Each fee is joined
// with its sale and the sale's attendance, so sales without a live attendance drop out. The
// aliases carry the table name because both tables have columns such as data_hora_criado and
// id_venda, which would otherwise collide in the row.
std::vector<TaxasPorAtendimentoDto> TaxasPorAtendimentoService::getTaxasPorAtendimento(std::optional<QDateTime> inicio,
                                                                                     std::optional<QDateTime> fim,
                                                                                     std::optional<TaxaServicoDto> taxaServico) const
{
    // Only live fee and attendance rows: a fee taken off the sale is not charged, and a sale
    // whose attendance was replaced would list each fee twice.
    QString sql = QStringLiteral(
        "SELECT venda_taxa_servico.id_venda_taxa_servico, "
        "venda_taxa_servico.data_hora_criado AS venda_taxa_servico_data_hora_criado, "
        "venda_taxa_servico.data_hora_ultima_alteracao AS venda_taxa_servico_data_hora_ultima_alteracao, "
        "venda_taxa_servico.data_hora_deletado AS venda_taxa_servico_data_hora_deletado, "
        "venda_taxa_servico.id_venda AS venda_taxa_servico_id_venda, venda_taxa_servico.id_taxa_servico AS venda_taxa_servico_id_taxa_servico, "
        "venda_taxa_servico.nome AS venda_taxa_servico_nome, venda_taxa_servico.tipo AS venda_taxa_servico_tipo, "
        "venda_taxa_servico.valor AS venda_taxa_servico_valor, venda_taxa_servico.valor_total AS venda_taxa_servico_valor_total, "
        "venda_taxa_servico.obrigatoria AS venda_taxa_servico_obrigatoria, venda_taxa_servico.selecionada AS venda_taxa_servico_selecionada, "
        "venda_atendimento.id_venda_atendimento, venda_atendimento.data_hora_criado AS venda_atendimento_data_hora_criado, "
        "venda_atendimento.data_hora_ultima_alteracao AS venda_atendimento_data_hora_ultima_alteracao, "
        "venda_atendimento.data_hora_deletado AS venda_atendimento_data_hora_deletado, "
        "venda_atendimento.id_venda AS venda_atendimento_id_venda, venda_atendimento.id_mesa_config AS venda_atendimento_id_mesa_config, "
        "venda_atendimento.id_comanda_config AS venda_atendimento_id_comanda_config, "
        "venda_atendimento.identificador AS venda_atendimento_identificador, "
        "venda_atendimento.em_fechamento AS venda_atendimento_em_fechamento, venda_atendimento.versao AS venda_atendimento_versao, "
        "venda.codigo_venda AS venda_codigo_venda, venda.codigo_dispositivo AS venda_codigo_dispositivo "
        "FROM venda_taxa_servico INNER JOIN venda ON venda.id_venda = venda_taxa_servico.id_venda "
        "INNER JOIN venda_atendimento ON venda_atendimento.id_venda = venda.id_venda AND venda_atendimento.data_hora_deletado IS NULL "
        "WHERE venda.data_hora_finalizada IS NOT NULL AND venda_taxa_servico.selecionada = 1 "
        "AND venda_taxa_servico.data_hora_deletado IS NULL AND venda.data_hora_deletado IS NULL AND COALESCE(venda.cancelada_pelo_usuario, 0) = 0");
    // The placeholders are positional, so each branch must add its "?" and its value together and
    // in the same order. With only an end and a fee given, args holds the end time, then the fee
    // id.
    QVariantList args;
    // Both time limits are inclusive; a missing one leaves that side open.
    if (inicio) {
        sql += QStringLiteral(" AND venda.data_hora_finalizada >= ?");
        args << DbTime::toText(*inicio);
    }
    if (fim) {
        sql += QStringLiteral(" AND venda.data_hora_finalizada <= ?");
        args << DbTime::toText(*fim);
    }
    if (taxaServico) {
        sql += QStringLiteral(" AND venda_taxa_servico.id_taxa_servico = ?");
        args << taxaServico->base.id.value_or(QString());
    }
    // This order also decides the order of the PDF groups, since grupos opens a group at a fee's
    // first row.
    sql += QStringLiteral(" ORDER BY venda.data_hora_finalizada");
    const VendaTaxaServicoRepositoryLocal taxas;
    const VendaAtendimentoChildRepositoryLocal atendimentos;
    std::vector<TaxasPorAtendimentoDto> out;
    SQFLiteHelper::getDb()->forEachRow(sql, args, [&](const Row& row) {
        TaxasPorAtendimentoDto t;
        // Both repositories read the same joined row, each picking its own aliased columns.
        t.vendaTaxaServico = taxas.fromMap(row);
        t.vendaAtendimento = atendimentos.fromMap(row);
        // The device code tells equal sale codes apart: sale 57 gives "001.57" on device 1 and
        // "002.57" on device 2.
        t.codigoVenda = row.text(u"venda_codigo_dispositivo").rightJustified(3, QLatin1Char('0')) + QLatin1Char('.') +
                        row.text(u"venda_codigo_venda");
        out.push_back(std::move(t));
    });
    return out;
}

// The functions in ambiente may be left empty: each is tested before it is called, and has a
// fallback or an error.
TaxasPorAtendimentoController::TaxasPorAtendimentoController(std::shared_ptr<ITaxasPorAtendimentoService> service, Ambiente ambiente)
    : service_(std::move(service)), ambiente_(std::move(ambiente))
{
}

// The export helpers receive this as a callback to report that a generation is running or has
// ended.
void TaxasPorAtendimentoController::setGerandoRelatorio(bool value)
{
    action([&] { gerandoRelatorio = value; });
}

// Members are used again after the await, so the caller must keep the controller alive until the
// task ends, as the page does with its own shared_ptr copy. The parameters are taken by value and
// therefore survive the suspension.
QCoro::Task<void> TaxasPorAtendimentoController::filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim,
                                                         std::optional<TaxaServicoDto> taxaServico)
{
    action([&] { loading = true; });
    inicio_ = inicio;
    fim_ = fim;
    taxaServico_ = taxaServico;
    std::exception_ptr erro;
    try {
        auto servico = service_;
        // Rows and total live behind shared pointers because the lambda is copied into a
        // std::function: every copy then writes to the same results, which are read here after the
        // await.
        auto linhas = std::make_shared<std::vector<TaxasPorAtendimentoDto>>();
        auto total = std::make_shared<double>(0.0);
        // Captures only local copies, not this, so the background work never touches the
        // controller's observables.
        std::function<void()> consulta = [=] {
            *linhas = servico->getTaxasPorAtendimento(inicio, fim, taxaServico);
            // Sums the amounts charged, not the configured values: fees of 5.00 and 7.50 give
            // 12.50, and no rows give 0.
            for (const TaxasPorAtendimentoDto& t : *linhas) *total += t.vendaTaxaServico.valorTotal;
        };
        QCoro::Task<void> rodando = ambiente_.emSegundoPlano ? ambiente_.emSegundoPlano(consulta) : Background::run(consulta);
        co_await std::move(rodando);
        action([&] {
            // Publishes the same vector as read-only without copying it. The new pointer is what
            // tells the page that the rows changed, so a published vector must not be edited in
            // place.
            taxas_ = Linhas(linhas);
            valorTotal_ = *total;
            filtrado = true;
        });
    } catch (...) {
        // The exception is held back so that loading is cleared on failure as well; it is rethrown
        // only after that.
        erro = std::current_exception();
    }
    action([&] { loading = false; });
    if (erro) std::rethrow_exception(erro);
}

QString TaxasPorAtendimentoController::valorDisplay(const VendaTaxaServicoDto& t)
{
    // valor is what was configured for the fee; the amount charged is valorTotal, shown
    // separately.
    return t.tipo == EnumTipoTaxaServico::percentual ? DoubleExtension::percent(t.valor) : DoubleExtension::money(t.valor);
}

std::vector<QVariant> TaxasPorAtendimentoController::linhaRelatorio(const TaxasPorAtendimentoDto& t)
{
    const auto& criado = t.vendaTaxaServico.base.dataHoraCriado;
    // These six values must stay in the order of the columns added in gerarReport. The last one
    // stays a number so that its column can format and total it.
    return {criado ? DateTimeExtension::formatted(*criado) : QString(), t.vendaTaxaServico.nome, valorDisplay(t.vendaTaxaServico),
            t.codigoVenda, t.identificadorAtendimento(), t.vendaTaxaServico.valorTotal};
}

RelatorioLinha TaxasPorAtendimentoController::linhaTela(const TaxasPorAtendimentoDto& t)
{
    // Produces exactly two subtitle lines, the count the page announces in linhasSubtitulo. The
    // second reads like "Venda Nº: 001.57 (Mesa: 12)".
    RelatorioLinha l;
    l.titulo = t.vendaTaxaServico.nome;
    l.valor = DoubleExtension::money(t.vendaTaxaServico.valorTotal);
    // The screen shows when the attendance was opened; the report, when the fee was added.
    const auto& aberto = t.vendaAtendimento.base.dataHoraCriado;
    l.subs.push_back({QStringLiteral("calendar_today"), aberto ? DateTimeExtension::formatted(*aberto) : QString(), valorDisplay(t.vendaTaxaServico)});
    l.subs.push_back({QStringLiteral("description"),
                      QStringLiteral("Venda Nº: ") + t.codigoVenda + QStringLiteral(" (") + t.identificadorAtendimento() + QLatin1Char(')'), {}});
    return l;
}

// Uses the filters stored by filtrar, not what the page's widgets show now, so changing a widget
// without filtering does not alter the report's header.
std::vector<ReportFilter> TaxasPorAtendimentoController::filtros() const
{
    std::vector<ReportFilter> f;
    if (auto periodo = filtroPeriodoRelatorio(inicio_, fim_)) f.push_back(*periodo);
    if (taxaServico_) f.push_back({QStringLiteral("Taxa: "), taxaServico_->nome.value_or(QString())});
    return f;
}

std::shared_ptr<Report<TaxasPorAtendimentoDto>> TaxasPorAtendimentoController::gerarReport()
{
    // The company is read anew for every report, and a missing function counts as a missing
    // company.
    const std::optional<DadosEmpresaDto> empresa = ambiente_.dadosEmpresa ? ambiente_.dadosEmpresa() : std::nullopt;
    if (!empresa) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));
    // Without a function, a default-constructed configuration decides whether the logo is shown.
    const ConfigComprovantesDto config = ambiente_.configComprovantes ? ambiente_.configComprovantes() : ConfigComprovantesDto{};
    auto r = std::make_shared<Report<TaxasPorAtendimentoDto>>();
    r->title = QStringLiteral("Taxas de serviço");
    r->subtitle = empresa->nome.value_or(QString());
    r->filters = filtros();
    r->columns.push_back(ReportColumn(QStringLiteral("Data/Hora"), 4, ReportAlignment::centerLeft));
    r->columns.push_back(ReportColumn(QStringLiteral("Taxa"), 6, ReportAlignment::centerLeft));
    r->columns.push_back(ReportColumn(QStringLiteral("Valor"), 4, ReportAlignment::centerRight));
    r->columns.push_back(ReportColumn(QStringLiteral("Venda"), 3, ReportAlignment::centerLeft));
    r->columns.push_back(ReportColumn(QStringLiteral("Atendimento"), 3, ReportAlignment::centerLeft));
    // The only column with a total; adding up the "Valor" column would mix percentages with money.
    r->columns.push_back(ReportColumn(QStringLiteral("Total R$"), 4, ReportAlignment::centerRight).format(TypeFormat::money).total());
    r->toRow = &TaxasPorAtendimentoController::linhaRelatorio;
    r->logo = empresa->logoEmpresa;
    r->showLogo = config.habilitadoLogoEmpresa;
    r->environment = ambiente_.report;
    return r;
}

// Groups in one pass while keeping the order of first occurrence. For fees A, B, A the map holds A
// at 0 and B at 1, and the third row joins group 0, giving A two rows and B one.
std::vector<PdfReportTableGroup> TaxasPorAtendimentoController::grupos(const Report<TaxasPorAtendimentoDto>& report,
                                                                       const std::vector<TaxasPorAtendimentoDto>& linhas)
{
    std::vector<PdfReportTableGroup> out;
    // Stores indexes, not pointers, because out may reallocate as it grows.
    std::unordered_map<QString, size_t> posicao;
    for (const TaxasPorAtendimentoDto& t : linhas) {
        const QString chave = t.vendaTaxaServico.idTaxaServico.value_or(QString());
        // out.size() is the index the new group will get, so the group has to be appended right
        // after a successful insertion. For a known key the stored index is kept.
        auto [it, nova] = posicao.try_emplace(chave, out.size());
        // The title is the name on the first row with this id; later rows join the group even if
        // their name differs.
        if (nova) out.emplace_back(t.vendaTaxaServico.nome);
        out[it->second].rows.push_back(report.toRow(t));
    }
    return out;
}

QCoro::Task<void> TaxasPorAtendimentoController::exportarParaCsv()
{
    // Hands over the rows of this moment; a later filtrar swaps the pointer and leaves this vector
    // unchanged.
    return RelatorioExportacao::exportarLinhas<TaxasPorAtendimentoDto>([this] { return gerarReport(); }, taxas_.peek(), false,
                                                                       [this](bool v) { setGerandoRelatorio(v); });
}

QCoro::Task<void> TaxasPorAtendimentoController::exportarParaPdf()
{
    auto gerar = [this] {
        std::shared_ptr<Report<TaxasPorAtendimentoDto>> r = gerarReport();
        // The logo comes from the record read for the PDF itself.
        const std::optional<DadosEmpresaDto> empresa = ambiente_.dadosEmpresa ? ambiente_.dadosEmpresa() : std::nullopt;
        // gerarReport has already checked its own reading, but this is a second one and can come
        // back empty independently.
        if (!empresa) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa"));
        r->logo = empresa->logoEmpresa;
        return r;
    };
    return RelatorioExportacao::exportarPdfAgrupado<TaxasPorAtendimentoDto>(gerar, taxas_.peek(), &TaxasPorAtendimentoController::grupos,
                                                                            std::nullopt, [this](bool v) { setGerandoRelatorio(v); });
}

QString TaxasPorAtendimentoController::toString() const
{
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    // The three-argument arg fills %1 to %3 in a single pass and leaves %4 for the row count.
    return QStringLiteral("loading: %1\ngerandoRelatorio: %2\nfiltrado: %3\ntaxasPorAtendimento: %4")
        .arg(b(loading.peek()), b(gerandoRelatorio.peek()), b(filtrado.peek()))
        .arg(taxas_.peek()->size());
}
