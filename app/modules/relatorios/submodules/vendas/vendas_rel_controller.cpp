/*
 * Runs the sales query and turns its rows into list lines and report lines. A filtering run stores
 * the chosen filters, queries and sums on a worker, then publishes rows and total together; the
 * screen and the export both read that published snapshot. An export rebuilds the report from the
 * snapshot and the stored filters, so it prints the rows of the last successful run without
 * querying again. The enum helpers translate the option numbers of the screen into the sale type
 * of the query and into report text.
 */
#include "modules/relatorios/submodules/vendas/vendas_rel_controller.h"

#include <exception>

#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_controller.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/relatorios/components/relatorio_exportacao.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"

namespace EnumTipoVendaFiltroHelper {

// Accepts 0 to 3, the values of the enum; -1 or 4 gives none. The upper bound is a literal, so a
// new enumerator stays rejected until the bound is raised.
std::optional<EnumTipoVendaFiltro> getByValue(int value)
{
    if (value < 0 || value > 3) return std::nullopt;
    return static_cast<EnumTipoVendaFiltro>(value);
}

QString descricao(EnumTipoVendaFiltro t)
{
    // "Qualquer" leaves the switch and shares the final return, which also covers a number cast
    // from outside the enum.
    switch (t) {
    case EnumTipoVendaFiltro::caixa: return QStringLiteral("Caixa");
    case EnumTipoVendaFiltro::delivery: return QStringLiteral("Delivery");
    case EnumTipoVendaFiltro::atendimento: return QStringLiteral("Atendimento");
    case EnumTipoVendaFiltro::qualquer: break;
    }
    return QStringLiteral("Qualquer");
}

std::optional<EnumTipoVenda> tipoVenda(EnumTipoVendaFiltro t)
{
    switch (t) {
    // The names differ here: the option "Caixa" selects sales of type negociacao.
    case EnumTipoVendaFiltro::caixa: return EnumTipoVenda::negociacao;
    case EnumTipoVendaFiltro::delivery: return EnumTipoVenda::delivery;
    case EnumTipoVendaFiltro::atendimento: return EnumTipoVenda::atendimento;
    case EnumTipoVendaFiltro::qualquer: break;
    }
    return std::nullopt;
}

}  // namespace EnumTipoVendaFiltroHelper

VendasRelController::VendasRelController(std::shared_ptr<IVendaService> vendas, Ambiente ambiente)
    : vendasService_(std::move(vendas)), ambiente_(std::move(ambiente))
{
}

void VendasRelController::setLoading(bool value)
{
    action([&] { loading = value; });
}

void VendasRelController::setGerandoRelatorio(bool value)
{
    action([&] { gerandoRelatorio = value; });
}

void VendasRelController::setFiltrado()
{
    action([&] { filtrado = true; });
}

// The parameters are taken by value because they live on in the coroutine while it is suspended.
// The members are used again after the wait, so the caller must keep the controller alive until
// the task ends.
QCoro::Task<void> VendasRelController::filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim,
                                               std::optional<EnumTipoVendaFiltro> tipo, std::optional<EnumVendaSituacao> situacao,
                                               std::optional<ClienteDto> cliente, std::optional<OperadorDto> operador,
                                               std::optional<DispositivoClienteDto> dispositivo)
{
    setLoading(true);
    inicio_ = inicio;
    fim_ = fim;
    cliente_ = cliente;
    operador_ = operador;
    dispositivo_ = dispositivo;
    tipo_ = tipo;
    situacao_ = situacao;

    VendaSimpleFiltro f;
    f.inicio = inicio;
    f.fim = fim;
    if (cliente) f.idCliente = cliente->base.id;
    if (operador) f.idOperador = operador->base.id;
    if (dispositivo) f.idDispositivo = dispositivo->idDispositivo;
    f.situacao = situacao;
    f.somenteNegociacaoQueContemItens = true;
    // No type and "Qualquer" end the same way: tipoVenda returns none for the latter, so the query
    // is not restricted by type.
    if (tipo) f.tipoVendaFiltro = EnumTipoVendaFiltroHelper::tipoVenda(*tipo);

    // The exception is held until the flags are updated; thrown on at once, it would leave loading
    // set and the screen waiting.
    std::exception_ptr erro;
    try {
        auto servico = vendasService_;
        // The worker fills these two shared buffers and captures its service, filter and buffers
        // by value. It never touches a member of the controller, so the observables stay with the
        // calling side.
        auto linhas = std::make_shared<std::vector<VendaSimpleDto>>();
        auto total = std::make_shared<double>(0.0);
        std::function<void()> consulta = [servico, f, linhas, total] {
            *linhas = servico->getVendasSimple(f);
            // The total is the sum of the net values of the rows just read, cancelled sales
            // included if the query returned them: 10.00, 25.50 and 4.50 give 40.00. With no rows
            // it stays 0.
            double t = 0;
            for (const VendaSimpleDto& v : *linhas) t += v.valorTotalLiquido;
            *total = t;
        };
        // An injected runner takes precedence; with an empty one the work goes to Background::run.
        QCoro::Task<void> rodando = ambiente_.emSegundoPlano ? ambiente_.emSegundoPlano(consulta) : Background::run(consulta);
        co_await std::move(rodando);
        // Reached only when the query did not throw, so a failure leaves both the old rows and
        // their old total. The vector itself is not copied; the pointer is just narrowed to const.
        action([&] {
            vendas_ = Linhas(linhas);
            valorTotal_ = *total;
        });
    } catch (...) {
        erro = std::current_exception();
    }
    // Set before loading is cleared, so that a first run never passes through a state where both
    // flags are false, which would look like a screen not yet filtered.
    setFiltrado();
    setLoading(false);
    if (erro) std::rethrow_exception(erro);
}

// Returns the four cells in the order of the columns built in gerarReport; the two must change
// together. The total stays a number so that its column can format and sum it.
std::vector<QVariant> VendasRelController::linhaRelatorio(const VendaSimpleDto& v)
{
    QString venda = VendaSimpleDisplay::codigoVendaDisplay(v);
    if (v.tipoVenda == EnumTipoVenda::delivery) {
        venda += QStringLiteral(" (delivery)");
    } else if (v.tipoVenda == EnumTipoVenda::atendimento) {
        venda += QLatin1Char(' ') + VendaSimpleDisplay::tipoVendaDisplay(v);
    }
    // Appended last, after any type suffix, so a cancelled delivery carries both marks.
    if (VendaSimpleDisplay::cancelada(v)) venda += QStringLiteral(" Canc.");
    return {venda, v.base.dataHoraCriado ? DateTimeExtension::formatted(*v.base.dataHoraCriado) : QString(),
            v.nomeCliente.value_or(QString()), v.valorTotalLiquido};
}

RelatorioLinha VendasRelController::linhaTela(const VendaSimpleDto& v)
{
    RelatorioLinha l;
    l.titulo = QStringLiteral("Nº ") + VendaSimpleDisplay::codigoVendaDisplay(v);
    if (v.tipoVenda == EnumTipoVenda::atendimento) {
        l.complemento = VendaSimpleDisplay::tipoVendaDisplay(v);
    } else if (v.tipoVenda == EnumTipoVenda::delivery) {
        // An identifier of blanks alone counts as absent. The line then reads "(" plus the
        // lower-case name of the delivery type plus ")", instead of "(iFood)".
        const bool ifood = v.idIFood && !v.idIFood->trimmed().isEmpty();
        l.complemento = QLatin1Char('(') + (ifood ? QStringLiteral("iFood") : EnumTipoVendaHelper::descricao(EnumTipoVenda::delivery).toLower()) +
                        QLatin1Char(')');
    }
    l.riscado = v.canceladaPeloUsuario;
    if (l.riscado) l.selo = QStringLiteral("Cancelada");
    l.valor = DoubleExtension::money(v.valorTotalLiquido);
    RelatorioLinha::Sub sub;
    sub.icone = QStringLiteral("calendar_today");
    sub.esquerda = v.base.dataHoraCriado ? DateTimeExtension::formatted(*v.base.dataHoraCriado) : QString();
    l.subs.push_back(sub);
    // A blank name drops the customer line altogether, even if a document is present. Otherwise
    // the CNPJ is preferred and the CPF fills in when it is empty: "Ana" with CPF 123 gives "Ana
    // (123)", and with neither document just "Ana".
    const QString nome = v.nomeCliente.value_or(QString());
    if (!nome.trimmed().isEmpty()) {
        QString doc = v.cnpjCliente.value_or(QString());
        if (doc.isEmpty()) doc = v.cpfCliente.value_or(QString());
        l.subs.push_back({QStringLiteral("person"), doc.isEmpty() ? nome : nome + QStringLiteral(" (") + doc + QLatin1Char(')'), {}});
    }
    return l;
}

// Describes the filters stored by the last filtrar call, not what the screen shows now. A customer
// or device without a name gives no line, while a user without a name still gives one with an
// empty value. "Qualquer" as sale type is printed too, since tipo_ then holds a value.
std::vector<ReportFilter> VendasRelController::filtrosPdf() const
{
    std::vector<ReportFilter> f;
    if (auto periodo = filtroPeriodoRelatorio(inicio_, fim_)) f.push_back(*periodo);
    if (cliente_ && cliente_->nome) f.push_back({QStringLiteral("Cliente: "), *cliente_->nome});
    if (operador_) f.push_back({QStringLiteral("Usuário: "), operador_->nome.value_or(QString())});
    if (dispositivo_ && dispositivo_->nome) f.push_back({QStringLiteral("Dispositivo: "), *dispositivo_->nome});
    if (situacao_) f.push_back({QStringLiteral("Situação da venda: "), EnumVendaSituacaoHelper::descricao(*situacao_)});
    if (tipo_) f.push_back({QStringLiteral("Tipo de venda: "), EnumTipoVendaFiltroHelper::descricao(*tipo_)});
    return f;
}

std::shared_ptr<Report<VendaSimpleDto>> VendasRelController::gerarReport()
{
    // The member is assigned after the check, so a failed load is tried again at the next export.
    // A missing callback counts as no company.
    if (!empresa_) {
        std::optional<DadosEmpresaDto> empresa = ambiente_.dadosEmpresa ? ambiente_.dadosEmpresa() : std::nullopt;
        if (!empresa) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));
        empresa_ = std::move(empresa);
    }
    // Read anew for each report, unlike the company, so a changed logo setting takes effect at the
    // next export.
    const ConfigComprovantesDto config = ambiente_.configComprovantes ? ambiente_.configComprovantes() : ConfigComprovantesDto{};
    auto r = std::make_shared<Report<VendaSimpleDto>>();
    r->title = QStringLiteral("Vendas");
    r->subtitle = empresa_->nome.value_or(QString());
    r->filters = filtrosPdf();
    // One snapshot supplies the count, here the number of sales printed under the first column.
    const Linhas linhas = vendas_.peek();
    r->columns.push_back(ReportColumn(QStringLiteral("Venda"), 3, ReportAlignment::centerLeft)
                             .custom(QStringLiteral("Qtd. de vendas: %1").arg(linhas->size())));
    r->columns.push_back(ReportColumn(QStringLiteral("Data"), 3, ReportAlignment::center));
    r->columns.push_back(ReportColumn(QStringLiteral("Cliente"), 6, ReportAlignment::centerLeft));
    r->columns.push_back(
        ReportColumn(QStringLiteral("Total R$"), 3, ReportAlignment::centerRight).format(TypeFormat::moneyWithoutSymbol).total());
    // A static function, so the report keeps no pointer back to the controller for its rows.
    r->toRow = &VendasRelController::linhaRelatorio;
    r->logo = empresa_->logoEmpresa;
    r->showLogo = config.habilitadoLogoEmpresa;
    r->environment = ambiente_.report;
    return r;
}

QCoro::Task<void> VendasRelController::exportarParaCsv() { return exportar(false); }

QCoro::Task<void> VendasRelController::exportarParaPdf() { return exportar(true); }

// Both formats share this path. The callbacks capture this, so the controller must outlive the
// returned task; the rows are fixed at the moment of the call.
QCoro::Task<void> VendasRelController::exportar(bool pdf)
{
    return RelatorioExportacao::exportarLinhas<VendaSimpleDto>([this] { return gerarReport(); }, vendas_.peek(), pdf,
                                                               [this](bool v) { setGerandoRelatorio(v); });
}

QString VendasRelController::toString() const
{
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    // The first arg call fills %1 to %3 at once, and each later one fills the lowest placeholder
    // left, so their order must follow the text.
    return QStringLiteral("loading: %1,\ngerandoRelatorio: %2,\nfiltrado: %3,\nvendas: %4,\nvalorTotalVendas: %5,\nqtdVendas: %6")
        .arg(b(loading.peek()), b(gerandoRelatorio.peek()), b(filtrado.peek()))
        .arg(vendas_.peek()->size())
        .arg(valorTotal_.peek())
        .arg(vendas_.peek()->size());
}
