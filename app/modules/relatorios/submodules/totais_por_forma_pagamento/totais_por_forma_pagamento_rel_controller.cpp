/*
 * Runs the totals query, turns its rows into screen lines, and produces a receipt PDF for the
 * totals and a tabular report for the operations of one form. filtrar() fills the rows, the total
 * and the filter values of the run; the export and argumentosOperacoes() then read those stored
 * values. The arguments travel as a QVariantMap to the second controller, which takes them once
 * through init() and builds its report from them.
 */
#include "modules/relatorios/submodules/totais_por_forma_pagamento/totais_por_forma_pagamento_rel_controller.h"

#include <exception>

#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/controllers/conferencia_fechamento_caixa_controller.h"
#include "modules/relatorios/submodules/totais_por_forma_pagamento/totais_por_forma_pagamento_rel_service.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/reports/pdf/receipt/receipt_caixa.h"
#include "shared/utils/export_utils.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

// Unset optionals are stored as invalid QVariants, so all four keys are present; fromMap() turns
// them back into unset optionals.
QVariantMap OperacoesPorFormaPagamentoArgs::toMap() const
{
    QVariantMap m;
    m.insert(QStringLiteral("totalPorFormaPagamento"), QVariant::fromValue(totalPorFormaPagamento));
    m.insert(QStringLiteral("dataHoraInicial"), dataHoraInicial ? QVariant(*dataHoraInicial) : QVariant());
    m.insert(QStringLiteral("dataHoraFinal"), dataHoraFinal ? QVariant(*dataHoraFinal) : QVariant());
    m.insert(QStringLiteral("dispositivo"), dispositivo ? QVariant(*dispositivo) : QVariant());
    return m;
}

OperacoesPorFormaPagamentoArgs OperacoesPorFormaPagamentoArgs::fromMap(const QVariantMap& m)
{
    OperacoesPorFormaPagamentoArgs a;
    // A missing key gives a default row: cash with no operations, whose total is 0.
    a.totalPorFormaPagamento = m.value(QStringLiteral("totalPorFormaPagamento")).value<TotalPorFormaPagamentoRelDto>();
    const QVariant inicio = m.value(QStringLiteral("dataHoraInicial"));
    const QVariant fim = m.value(QStringLiteral("dataHoraFinal"));
    const QVariant dispositivo = m.value(QStringLiteral("dispositivo"));
    // A missing key and an invalid value both leave the optional unset.
    if (inicio.isValid() && !inicio.isNull()) a.dataHoraInicial = inicio.toDateTime();
    if (fim.isValid() && !fim.isNull()) a.dataHoraFinal = fim.toDateTime();
    if (dispositivo.isValid() && !dispositivo.isNull()) a.dispositivo = dispositivo.toString();
    return a;
}

TotaisPorFormaPagamentoRelController::TotaisPorFormaPagamentoRelController(std::shared_ptr<ITotaisPorFormaPagamentoRelService> service,
                                                                           Ambiente ambiente)
    : service_(std::move(service)), ambiente_(std::move(ambiente))
{
}

void TotaisPorFormaPagamentoRelController::setLoading(bool value)
{
    action([&] { loading = value; });
}

void TotaisPorFormaPagamentoRelController::setLoadingReport(bool value)
{
    action([&] { loadingReport = value; });
}

void TotaisPorFormaPagamentoRelController::setFiltrado()
{
    action([&] { filtrado = true; });
}

// The exception is held until both flags are written, so a failed run also ends the loading state
// and counts as filtered before the caller sees the error.
QCoro::Task<void> TotaisPorFormaPagamentoRelController::filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim,
                                                                std::optional<DispositivoClienteDto> dispositivo)
{
    setLoading(true);
    std::exception_ptr erro;
    try {
        // The query captures this copy and not the controller, so the worker touches none of the
        // controller's members.
        auto service = service_;
        const std::optional<QString> idDispositivo = dispositivo ? std::optional<QString>(dispositivo->idDispositivo) : std::nullopt;
        auto linhas = std::make_shared<std::vector<TotalPorFormaPagamentoRelDto>>();
        auto total = std::make_shared<double>(0.0);
        // Runs off the calling flow and writes into heap objects it shares with the coroutine,
        // which reads them only after the await. Negative rows lower the total: 120, -20 and 50
        // give 150.
        std::function<void()> consulta = [service, inicio, fim, idDispositivo, linhas, total] {
            *linhas = service->get(inicio, fim, idDispositivo);
            double t = 0;
            for (const auto& l : *linhas) t += l.total();
            *total = t;
        };
        // A runner given in the environment replaces Background::run.
        QCoro::Task<void> rodando = ambiente_.emSegundoPlano ? ambiente_.emSegundoPlano(consulta) : Background::run(consulta);
        co_await std::move(rodando);
        // Rows and total are set in one action because they belong together: the total is the sum
        // of exactly these rows.
        action([&] {
            linhas_ = Linhas(linhas);
            valorTotal_ = *total;
        });
        // Reached only when the query succeeded, so the stored period and device describe the rows
        // now held, not a run that failed.
        inicio_ = inicio;
        fim_ = fim;
        // The query filters by id, but the name is kept for display. A device without a name
        // becomes an empty string, which filtros() leaves out.
        dispositivo_ = dispositivo ? std::optional<QString>(dispositivo->nome.value_or(QString())) : std::nullopt;
    } catch (...) {
        erro = std::current_exception();
    }
    setLoading(false);
    setFiltrado();
    if (erro) std::rethrow_exception(erro);
}

// Gives nothing when the form has no row or when its total is not above 0. The row is copied into
// the result, so a later filtrar() does not change arguments already handed out.
std::optional<OperacoesPorFormaPagamentoArgs> TotaisPorFormaPagamentoRelController::argumentosOperacoes(EnumFormaPagamento forma) const
{
    for (const auto& l : *linhas_.peek())
        if (l.formaPagamento == forma) {
            if (!podeAbrir(l)) return std::nullopt;
            return OperacoesPorFormaPagamentoArgs{l, inicio_, fim_, dispositivo_};
        }
    return std::nullopt;
}

QCoro::Task<void> TotaisPorFormaPagamentoRelController::exportarParaPdf()
{
    setLoadingReport(true);
    std::exception_ptr erro;
    try {
        std::optional<DadosEmpresaDto> empresa = ambiente_.dadosEmpresa ? ambiente_.dadosEmpresa() : std::nullopt;
        // Thrown inside the try, so loadingReport is reset before the error reaches the caller.
        if (!empresa) throw AppException(QStringLiteral("Dados da empresa não carregados."));
        const ReportEnvironment env = ambiente_.report;
        Receipt::Ambiente amb;
        amb.pasta = env.targetFolder();
        // An unset clock leaves the receipt's own default in place.
        if (env.now) amb.agora = env.now;
        auto recibo = std::make_shared<ReceiptTotaisPorFormaPagamento>(*empresa, inicio_, fim_, dispositivo_, *linhas_.peek(), amb);
        // The closure shares ownership of the receipt, which therefore lives until the worker has
        // finished writing the file.
        std::function<QString()> escrita = [recibo] { return recibo->generate(); };
        QCoro::Task<QString> escrevendo = Background::run(escrita);
        // The file must be complete before it is handed to the export step, so the two tasks are
        // awaited in sequence.
        const QString arquivo = co_await std::move(escrevendo);
        QCoro::Task<void> exportando = PdfUtils::exportar(arquivo, QStringLiteral("Totais por forma de pagamento"), env.shareServices());
        co_await std::move(exportando);
    } catch (...) {
        erro = std::current_exception();
    }
    setLoadingReport(false);
    if (erro) std::rethrow_exception(erro);
}

std::vector<TotaisPorFormaPagamentoRelController::SubLinha> TotaisPorFormaPagamentoRelController::subLinhas(
    const TotalPorFormaPagamentoRelDto& total)
{
    std::vector<SubLinha> sub;
    if (total.formaPagamento == EnumFormaPagamento::dinheiro) {
        for (const auto& l : FechamentoCaixaOperacaoFactory::operacoesEmDinheiroSomadas(total.operacoes))
            sub.emplace_back(TipoOperacaoFechamentoCaixa::descricao(l.tipoOperacao), l.valor, false);
    } else if (total.formaPagamento == EnumFormaPagamento::cartaoCredito) {
        const auto credito = FechamentoCaixaOperacaoFactory::operacoesCartaoCreditoSomadas(total.operacoes);
        double soma = 0;
        for (const auto& l : credito) soma += l.valor;
        // Without a positive credit sum there are no sub-rows: 30 and -30 add up to 0 and show
        // nothing.
        if (soma > 0)
            for (const auto& l : credito) {
                const bool indefinido = l.tipoParcelamento == EnumFormaPagamentoCartaoCredito::indefinido;
                // Only the undefined kind is dropped at zero. With 80 in one kind, 0 in another
                // and 0 undefined, the first two are listed and the undefined one is not.
                if (indefinido && l.valor == 0) continue;
                sub.emplace_back(FormaPagamentoCartaoCredito::descricao(l.tipoParcelamento.value_or(EnumFormaPagamentoCartaoCredito::indefinido)),
                                 l.valor, indefinido);
            }
    }
    return sub;
}

RelatorioLinha TotaisPorFormaPagamentoRelController::linhaTela(const TotalPorFormaPagamentoRelDto& total)
{
    RelatorioLinha l;
    l.titulo = FormaPagamento::descricao(total.formaPagamento);
    l.valor = DoubleExtension::money(total.total());
    l.subsRecuados = true;
    // The same test guards argumentosOperacoes(), so 1 goes with a row that opens and 2 with one
    // that does not.
    l.seta = podeAbrir(total) ? 1 : 2;
    for (const auto& [rotulo, valor, semIntegracao] : subLinhas(total)) {
        // The mark of a payment taken without the integration, explained by the row's tooltip.
        l.subs.push_back({semIntegracao ? QStringLiteral("info") : QString(), rotulo, DoubleExtension::money(valor)});
        if (semIntegracao) l.dica = QStringLiteral("Pagamento realizado sem integração com o sistema.");
    }
    return l;
}

void OperacoesPorFormaPagamentoRelController::init(OperacoesPorFormaPagamentoArgs args)
{
    // A set total_ marks the controller as initialised, so a second call cannot swap the form
    // under a page already built on the first.
    if (total_) throw std::logic_error("OperacoesPorFormaPagamentoRelController::init: a forma de pagamento já foi definida");
    total_ = std::move(args.totalPorFormaPagamento);
    inicio_ = args.dataHoraInicial;
    fim_ = args.dataHoraFinal;
    dispositivo_ = args.dispositivo;
}

// Builds the filter lines in the order period, form, device, and leaves out those without a value.
// Before init() the form is missing too.
std::vector<ReportFilter> OperacoesPorFormaPagamentoRelController::filtros() const
{
    std::vector<ReportFilter> f;
    if (auto periodo = filtroPeriodoRelatorio(inicio_, fim_)) f.push_back(*periodo);
    if (total_) f.push_back({QStringLiteral("Forma de Pagamento: "), FormaPagamento::descricao(total_->formaPagamento)});
    if (dispositivo_ && !dispositivo_->isEmpty()) f.push_back({QStringLiteral("Dispositivo: "), *dispositivo_});
    return f;
}

QCoro::Task<std::shared_ptr<IReport>> OperacoesPorFormaPagamentoRelController::gerarReport()
{
    std::optional<DadosEmpresaDto> empresa = ambiente_.dadosEmpresa ? ambiente_.dadosEmpresa() : std::nullopt;
    // Checked before any background work starts, so a missing company record fails without reading
    // the settings.
    if (!empresa) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));
    auto configs = ambiente_.configComprovantes;
    // The function is copied into the closure, so the worker does not reach into the controller.
    // Without one, the default settings apply.
    QCoro::Task<ConfigComprovantesDto> lendo =
        Background::run([configs] { return configs ? configs() : ConfigComprovantesDto{}; });
    // After this await the coroutine reads total_, the filter values and ambiente_ again, so the
    // controller must still be alive when it resumes.
    const ConfigComprovantesDto config = co_await std::move(lendo);
    auto r = std::make_shared<Report<FechamentoCaixaOperacaoItem>>();
    r->title = QStringLiteral("Operações por forma de pagamento");
    r->subtitle = empresa->nome.value_or(QString());
    r->filters = filtros();
    // Goes into the description column's custom text: 12 operations give "Qtd. de operações no
    // período: 12".
    const size_t n = total_ ? total_->operacoes.size() : 0;
    r->columns.push_back(ReportColumn(QStringLiteral("Data"), 3, ReportAlignment::center));
    r->columns.push_back(ReportColumn(QStringLiteral("Descrição da operação"), 6, ReportAlignment::centerLeft)
                             .custom(QStringLiteral("Qtd. de operações no período: %1").arg(n)));
    r->columns.push_back(
        ReportColumn(QStringLiteral("Total R$"), 3, ReportAlignment::centerRight).format(TypeFormat::moneyWithoutSymbol).total());
    // The row maker belongs to the cash-closing conference controller, so the three columns above
    // have to match the cells it returns, in number and order.
    r->toRow = &ConferenciaFechamentoCaixaController::linhaRelatorio;
    if (total_) r->data = total_->operacoes;
    r->logo = empresa->logoEmpresa;
    r->showLogo = config.habilitadoLogoEmpresa;
    r->environment = ambiente_.report;
    co_return std::shared_ptr<IReport>(std::move(r));
}

// Gives one or two sub-lines. The date line is added even when the operation has no date, with
// empty text; the card line needs both a credit card payment and an instalment kind.
RelatorioLinha OperacoesPorFormaPagamentoRelController::linhaTela(const FechamentoCaixaOperacaoItem& op)
{
    RelatorioLinha l;
    l.titulo = op.getDescricao();
    l.valor = DoubleExtension::money(op.valor);
    l.valorVermelho = op.valor < 0;
    const auto quando = op.dataHoraCriado();
    l.subs.push_back({QStringLiteral("calendar_today"), quando ? DateTimeExtension::formatted(*quando) : QString(), {}});
    if (op.formaPagamento == EnumFormaPagamento::cartaoCredito && op.tipoParcelamento)
        l.subs.push_back({QStringLiteral("credit_card"),
                          FormaPagamentoCartaoCredito::descricao(*op.tipoParcelamento) + QStringLiteral(" ") + op.getParcelasToDisplay(), {}});
    return l;
}
