/*
 * Runs the report of fiscal notes: a filtering reads the rows on a worker and stores them as one
 * list, from which the count, the total, the screen rows and the exports are derived. The criteria
 * are stored beside the rows so that the report can print them. Exports do not query the notes
 * again, so they hold whatever rows were stored last. Filtering and exporting each raise a flag at
 * the start and lower it on failure too, before the error goes on to the caller.
 */
#include "modules/relatorios/submodules/notas_fiscais/notas_fiscais_rel_controller.h"

#include <exception>
#include <functional>

#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// A missing date becomes an empty string, so a row without one still gets its cell.
QString formatado(const std::optional<QDateTime>& t) { return t ? t->toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString(); }

// Six cells in the order in which gerarReport adds its columns; a change to one needs the same
// change in the other. The value stays numeric for the money column to format, while number and
// series are passed as text.
std::vector<QVariant> linha(const NotaFiscalLinhaDto& n)
{
    return {formatado(n.dataHoraEmissao()), Modelo::descricao(n.modelo),
            n.situacao ? SituacaoNotaFiscal::descricao(*n.situacao) : QString(), QString::number(n.numero), QString::number(n.serie),
            n.valorTotal};
}

}  // namespace

NotasFiscaisRelController::NotasFiscaisRelController(std::shared_ptr<INotaFiscalRepositoryLocal> notas,
                                                     std::shared_ptr<IDadosEmpresaService> empresa,
                                                     std::shared_ptr<IConfigComprovantesService> comprovantes, ReportEnvironment ambiente)
    : notas_(std::move(notas)), empresa_(std::move(empresa)), comprovantes_(std::move(comprovantes)), ambiente_(std::move(ambiente))
{
}

// Counts every row, unlike the total below: two authorised notes and one cancelled give a count of
// 3 but a total of two values.
int NotasFiscaisRelController::qtdNotasFiscais() const { return int(notasFiscais.size()); }

double NotasFiscaisRelController::valorTotalNotasFiscais() const
{
    // Only authorised notes are a sale's fiscal value: a cancelled, denied, refused or undefined
    // note (one whose sale took another note) would count the same sale twice.
    double total = 0;
    for (const NotaFiscalLinhaDto& n : notasFiscais.items())
        if (n.situacao == EnumSituacaoNotaFiscal::autorizada) total += n.valorTotal;
    return total;
}

void NotasFiscaisRelController::setLoading(bool value)
{
    action([&] { loading = value; });
}
void NotasFiscaisRelController::setNotasFiscais(std::vector<NotaFiscalLinhaDto> notas)
{
    // The rows go into a new shared list instead of changing the current one, so a snapshot taken
    // earlier still points at its own unchanged rows.
    action([&] { notasFiscais.set(std::make_shared<const std::vector<NotaFiscalLinhaDto>>(std::move(notas))); });
}
void NotasFiscaisRelController::setGerandoRelatorio(bool value)
{
    action([&] { gerandoRelatorio = value; });
}
void NotasFiscaisRelController::setFiltrado()
{
    action([&] { filtrado = true; });
}

std::vector<NotaFiscalLinhaDto> NotasFiscaisRelController::getNotaFiscalPeriodo(INotaFiscalRepositoryLocal& notas,
                                                                           const std::optional<QDateTime>& inicio,
                                                                           const std::optional<QDateTime>& fim,
                                                                           std::optional<EnumSituacaoNotaFiscal> situacao, bool ascendente,
                                                                           std::optional<EnumModelo> modelo,
                                                                           EnumNotasFiscaisOrdenacao ordenacao)
{
    // No situation leaves the list empty; a chosen one makes a list of one.
    std::vector<EnumSituacaoNotaFiscal> situacoes;
    if (situacao) situacoes.push_back(*situacao);
    // Anything other than ordering by number and series falls back to ordering by date.
    const EnumOrdenacaoNotaFiscal ordem =
        ordenacao == EnumNotasFiscaisOrdenacao::porNumSerie ? EnumOrdenacaoNotaFiscal::porNumSerie : EnumOrdenacaoNotaFiscal::porData;
    return notas.getLinhasByFilters(inicio, fim, situacoes, modelo, ordem, ascendente);
}

QCoro::Task<void> NotasFiscaisRelController::filtrar(bool ascendente, std::optional<QDateTime> dataHoraInicial,
                                                     std::optional<QDateTime> dataHoraFinal, std::optional<EnumModelo> modelo,
                                                     std::optional<EnumSituacaoNotaFiscal> situacao, EnumNotasFiscaisOrdenacao ordenacao)
{
    setLoading(true);
    // The criteria are kept because getFiltrosPdf prints them later, when the arguments of this
    // call are gone.
    inicio_ = dataHoraInicial;
    fim_ = dataHoraFinal;
    situacao_ = situacao;
    modelo_ = modelo;
    // The error is held here so that the flags further down are updated before the caller sees it;
    // throwing at once would leave loading set.
    std::exception_ptr erro;
    try {
        // The query captures this local copy and the arguments by value, not the controller, so
        // the worker reads none of its members and the repository stays alive until the query
        // ends.
        std::shared_ptr<INotaFiscalRepositoryLocal> notas = notas_;
        // Handed over by pointer: the awaited future would copy a list of a year's notes.
        std::function<Linhas::Lista()> consulta = [notas, dataHoraInicial, dataHoraFinal, situacao, ascendente, modelo, ordenacao] {
            return std::make_shared<const std::vector<NotaFiscalLinhaDto>>(
                getNotaFiscalPeriodo(*notas, dataHoraInicial, dataHoraFinal, situacao, ascendente, modelo, ordenacao));
        };
        QCoro::Task<Linhas::Lista> lendo = Background::run(consulta);
        Linhas::Lista lidas = co_await std::move(lendo);
        // Reached only when the read succeeds; after a failure the rows of the previous filtering
        // remain.
        action([&] { notasFiscais.set(std::move(lidas)); });
    } catch (...) {
        erro = std::current_exception();
    }
    action([&] {
        filtrado = true;
        loading = false;
    });
    if (erro) std::rethrow_exception(erro);
}

QColor NotasFiscaisRelController::corSituacao(std::optional<EnumSituacaoNotaFiscal> situacao)
{
    // An invalid colour is the sign for "no badge", which linhaTela tests. The colours match those
    // of NotaFiscalRelItem::corSituacao, so a change here belongs there too.
    if (!situacao) return {};
    switch (*situacao) {
    case EnumSituacaoNotaFiscal::autorizada:
        return QColor(0x43, 0xA0, 0x47);
    case EnumSituacaoNotaFiscal::cancelada:
        return QColor(0xE5, 0x39, 0x35);
    case EnumSituacaoNotaFiscal::naoEnviada:
        return QColor(0xFB, 0x8C, 0x00);
    case EnumSituacaoNotaFiscal::denegada:
        return QColor(0xFD, 0xD8, 0x35);
    case EnumSituacaoNotaFiscal::indefinida:
        return QColor(0x75, 0x75, 0x75);
    case EnumSituacaoNotaFiscal::loteEmProcessamento:
        break;
    }
    return {};
}

RelatorioLinha NotasFiscaisRelController::linhaTela(const NotaFiscalLinhaDto& n)
{
    RelatorioLinha l;
    l.titulo = Modelo::descricao(n.modelo) + QStringLiteral(" Núm/Série: %1/%2").arg(n.numero).arg(n.serie);
    l.seloCor = corSituacao(n.situacao);
    // A valid colour implies that the situation has a value, so it can be dereferenced here. A
    // note in processing gets neither colour nor badge text.
    if (l.seloCor.isValid()) l.selo = SituacaoNotaFiscal::descricao(*n.situacao);
    l.valor = DoubleExtension::money(n.valorTotal);
    l.valorVermelho = n.situacao == EnumSituacaoNotaFiscal::cancelada;
    l.subs.push_back({QStringLiteral("calendar_today"), formatado(n.dataHoraEmissao()), QString()});
    return l;
}

std::vector<ReportFilter> NotasFiscaisRelController::getFiltrosPdf() const
{
    std::vector<ReportFilter> f;
    const QString periodo = QStringLiteral("Período: ");
    // The case with both ends comes first, so the two below it mean that exactly one end is set.
    // With neither, no period line is added.
    if (inicio_ && fim_) f.push_back({periodo, formatado(inicio_) + QStringLiteral(" até ") + formatado(fim_)});
    else if (fim_) f.push_back({periodo, QStringLiteral("até ") + formatado(fim_)});
    else if (inicio_) f.push_back({periodo, QStringLiteral("a partir de ") + formatado(inicio_)});
    if (situacao_) f.push_back({QStringLiteral("Situação da venda: "), SituacaoNotaFiscal::descricao(*situacao_)});
    if (modelo_) f.push_back({QStringLiteral("Modelo: "), Modelo::descricao(*modelo_)});
    return f;
}

QCoro::Task<std::shared_ptr<IReport>> NotasFiscaisRelController::gerarReport()
{
    // The company is read once and then reused for the life of this controller, so later edits to
    // its name or logo do not show here. A failed read leaves the cache empty and the next attempt
    // reads again. The receipt settings, in contrast, are read for each report.
    if (!empresaCache_) {
        empresaCache_ = empresa_->getFirst();
        if (!empresaCache_) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));
    }
    const ConfigComprovantesDto config = comprovantes_->getConfig();
    auto r = std::make_shared<Report<NotaFiscalLinhaDto>>();
    r->title = QStringLiteral("Notas fiscais de vendas");
    r->subtitle = empresaCache_->nome.value_or(QString());
    r->filters = getFiltrosPdf();
    r->columns.push_back(ReportColumn(QStringLiteral("Emissão"), 2, ReportAlignment::center));
    r->columns.push_back(ReportColumn(QStringLiteral("Modelo"), 1, ReportAlignment::center));
    r->columns.push_back(ReportColumn(QStringLiteral("Situação"), 2, ReportAlignment::center));
    r->columns.push_back(ReportColumn(QStringLiteral("Número"), 1, ReportAlignment::centerRight));
    r->columns.push_back(ReportColumn(QStringLiteral("Série"), 1, ReportAlignment::centerRight));
    // The custom text carries the total of authorised notes only, which can differ from the sum of
    // the cells: rows of 100 and 50 authorised plus 30 cancelled give a total of 150, not 180.
    r->columns.push_back(ReportColumn(QStringLiteral("Valor R$"), 2, ReportAlignment::centerRight)
                             .format(TypeFormat::moneyWithoutSymbol)
                             .total()
                             .custom(QStringLiteral("Total: ") + DoubleExtension::money(valorTotalNotasFiscais())));
    // The report calls this function to make the cells of a row, matched by position to the
    // columns above.
    r->toRow = &linha;
    r->data = notasFiscais.items();
    r->logo = empresaCache_->logoEmpresa;
    r->showLogo = config.habilitadoLogoEmpresa;
    r->environment = ambiente_;
    std::shared_ptr<IReport> report = r;
    co_return report;
}

QCoro::Task<void> NotasFiscaisRelController::exportar(bool pdf)
{
    setGerandoRelatorio(true);
    std::exception_ptr erro;
    try {
        // An exception in gerarReport, such as the one for missing company data, is stored in the
        // task and comes out at the co_await, inside this try block.
        QCoro::Task<std::shared_ptr<IReport>> gerando = gerarReport();
        const std::shared_ptr<IReport> report = co_await std::move(gerando);
        // The report is held by a local of this coroutine, so it outlives the export that is
        // awaited next.
        QCoro::Task<void> exportando = pdf ? report->exportarParaPdf() : report->exportarParaCsv();
        co_await std::move(exportando);
    } catch (...) {
        erro = std::current_exception();
    }
    // Runs after success and failure alike, so a failed export does not leave the flag set.
    setGerandoRelatorio(false);
    if (erro) std::rethrow_exception(erro);
}

QCoro::Task<void> NotasFiscaisRelController::exportarParaCsv() { return exportar(false); }
QCoro::Task<void> NotasFiscaisRelController::exportarParaPdf() { return exportar(true); }

QString NotasFiscaisRelController::toString() const
{
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    QStringList notas;
    for (const NotaFiscalLinhaDto& n : notasFiscais.items()) notas << n.numeroSerieDisplay();
    // The call with four strings fills %1 to %4; each later call takes the lowest marker left, so
    // the size must come before the total.
    return QStringLiteral("notasFiscais: [%1],\nloading: %2,\ngerandoRelatorio: %3,\nfiltrado: %4,\nqtdNotasFiscais: %5,\n"
                          "valorTotalNotasFiscais: %6")
        .arg(notas.join(QStringLiteral(", ")), b(loading.peek()), b(gerandoRelatorio.peek()), b(filtrado.peek()))
        .arg(notasFiscais.items().size())
        .arg(valorTotalNotasFiscais());
}
