/*
 * Loads receivable instalments with their interest and fine, and turns them into screen rows, a
 * flat report and a PDF grouped by customer. filtrar builds and sorts the rows in a background
 * job, then publishes them with their totals and the filter descriptions. A published list is not
 * modified but replaced by the next filtering, so an export that took the pointer keeps a steady
 * set of rows. The report columns and the row values are two parallel lists that must stay in the
 * same order.
 */
#include "modules/relatorios/submodules/contas_receber/contas_receber_controller.h"

#include <algorithm>
#include <exception>

#include <QHash>

#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "modules/pdv/pages/pdv_listagem/pdv_listagem/pdv_listagem_controller.h"
#include "modules/relatorios/components/relatorio_ambiente.h"
#include "modules/relatorios/components/relatorio_exportacao.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/reports/pdf/receipt/receipt_crediario.h"
#include "shared/reports/pdf/report/pdf_report.h"
#include "utilvano/extensions/date_time_extension.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"
#include "utilvano/utils/local_time.h"

namespace {

// A missing date becomes an empty string, which leaves its cell blank.
QString data(const std::optional<QDateTime>& t) { return t ? DateTimeExtension::formattedOnlyDate(*t) : QString(); }

// A missing customer and a customer without a name both give an empty string.
QString nomeCliente(const RecebimentoPagamentoStore& s) { return s.cliente ? s.cliente->nome.value_or(QString()) : QString(); }

// Missing due dates first in both directions.
bool antesPorVencimento(const ContaReceberLinha& a, const ContaReceberLinha& b, bool ascendente)
{
    const auto& va = a.store->contaPagarReceber.vencimento;
    const auto& vb = b.store->contaPagarReceber.vencimento;
    // With both dates missing this is false whichever way the rows are passed, so they count as
    // equal. std::stable_sort needs that consistency from its comparison.
    if (!va || !vb) return !va && vb;
    // Descending swaps the operands instead of negating the result; a negated comparison would put
    // equal dates before each other and break the sort's ordering rule.
    return ascendente ? *va < *vb : *vb < *va;
}

}  // namespace

ContasReceberController::ContasReceberController(std::shared_ptr<IContasReceberService> service, Ambiente ambiente)
    : service_(std::move(service)), ambiente_(std::move(ambiente))
{
}

void ContasReceberController::setGerandoRelatorio(bool value)
{
    action([&] { gerandoRelatorio = value; });
}

void ContasReceberController::setSizeNumCard(double value)
{
    action([&] { sizeNumCard = value; });
}

QCoro::Task<void> ContasReceberController::filtrar(std::optional<QDateTime> inicio, std::optional<QDateTime> fim,
                                                   std::optional<ClienteDto> cliente, EnumTipoPeriodo tipoPeriodo,
                                                   ContasReceberSituacao situacao, ContasReceberOrdenacao ordenacao, bool ascendente,
                                                   std::optional<DispositivoClienteDto> dispositivo)
{
    action([&] { filtrando = true; });
    ContasReceberFiltro f;
    f.inicio = inicio;
    f.fim = fim;
    // Without a customer or a device the matching id stays at the filter's default.
    if (cliente) f.idCliente = cliente->base.id;
    f.tipoPeriodo = tipoPeriodo;
    f.situacao = situacao;
    if (dispositivo) f.idDispositivo = dispositivo->idDispositivo;

    // Holds a failure until filtrando has been lowered; it is rethrown at the very end.
    std::exception_ptr erro;
    try {
        auto service = service_;
        auto config = ambiente_.financeiroConfig;
        // Taken once, before the job starts, from the environment's clock if there is one and from
        // the system clock otherwise.
        const QDateTime agora = LocalTime::from(ambiente_.agora ? ambiente_.agora() : QDateTime::currentDateTime());
        auto linhas = std::make_shared<std::vector<ContaReceberLinha>>();
        auto totais = std::make_shared<Totais>();
        // The job captures copies and the two shared results, not `this`. It writes only to linhas
        // and totais, and the controller's own state changes after the co_await, once the job has
        // finished.
        std::function<void()> trabalho = [service, config, agora, f, ordenacao, ascendente, linhas, totais] {
            // The settings first: without them nothing is read.
            const std::optional<FinanceiroConfigDto> financeiro = config ? config() : std::nullopt;
            if (!financeiro) throw AppException(QStringLiteral("Configurações financeiras não encontradas."));
            // Every row's interest against the zone as it is now, without a lookup per date.
            const LocalTime::ZoneScope zona;
            // One moment for every row: the interest of a long list does not drift while it is built.
            const RecebimentoPagamentoStore::Relogio relogio = [agora] { return agora; };
            Totais t;
            // A customer's key is folded once for all of its instalments.
            QHash<QString, QString> chaves;
            // Only saves early reallocations; longer lists still grow.
            linhas->reserve(4096);
            service->forEachContaReceber(f, [&](ContasReceberDto&& c) {
                std::unique_ptr<RecebimentoPagamentoStore> novo = RecebimentoPagamentoStoreFactory::contaPagarReceber(
                    c.contaPagarReceber, *financeiro, c.recebimentoPagamento, std::nullopt, relogio);
                // The record is the row's own: moved in, not copied.
                novo->cliente = std::move(c.cliente);
                // From here on the store is const, so the customer has to be set before this line.
                std::shared_ptr<const RecebimentoPagamentoStore> s = std::move(novo);
                ContaReceberLinha l;
                const QString idCliente = c.contaPagarReceber.idCliente.value_or(QString());
                auto chave = chaves.constFind(idCliente);
                // Sorting by customer compares this key, so the name is not folded again in every
                // comparison.
                if (chave == chaves.cend()) chave = chaves.insert(idCliente, removerAcentos(nomeCliente(*s)));
                l.chaveCliente = *chave;
                const RecebimentoPagamentoStore::Encargos encargos = s->encargos();
                l.juros = encargos.juros;
                l.multa = encargos.multa;
                // For an amount of 100 with interest 2 and fine 5 this gives 107. While unsettled,
                // the row has 107 active and 0 rescheduled. Once settled with 80 received, it has
                // 0 active and 107 - 80 = 27 rescheduled.
                l.valorLiquido = c.contaPagarReceber.valor + l.juros + l.multa;
                l.valorAtivo = s->isLiquidado() ? 0 : l.valorLiquido;
                l.valorReparcelado = s->isLiquidado() ? l.valorLiquido - s->valorLiquidado : 0;
                // Sums the plain amounts of all rows, settled or not; interest is totalled apart
                // and the fine enters only through the active value.
                t.aReceber += c.contaPagarReceber.valor;
                t.juros += l.juros;
                t.ativo += l.valorAtivo;
                t.liquidado += s->valorLiquidado;
                // Moved last, because the lines above still read the store through s.
                l.store = std::move(s);
                linhas->push_back(std::move(l));
            });
            *totais = t;
            // Each sort is stable and swaps its operands for descending order, so rows with equal
            // keys keep the order the service gave them in both directions.
            switch (ordenacao) {
            case ContasReceberOrdenacao::Cliente:
                std::stable_sort(linhas->begin(), linhas->end(), [ascendente](const ContaReceberLinha& a, const ContaReceberLinha& b) {
                    return ascendente ? a.chaveCliente < b.chaveCliente : b.chaveCliente < a.chaveCliente;
                });
                break;
            case ContasReceberOrdenacao::Valor:
                std::stable_sort(linhas->begin(), linhas->end(), [ascendente](const ContaReceberLinha& a, const ContaReceberLinha& b) {
                    // Compares the amount without interest and fine, the one linhaTela shows as
                    // the row's main value.
                    const double va = a.store->contaPagarReceber.valor, vb = b.store->contaPagarReceber.valor;
                    return ascendente ? va < vb : vb < va;
                });
                break;
            case ContasReceberOrdenacao::Vencimento:
                std::stable_sort(linhas->begin(), linhas->end(), [ascendente](const ContaReceberLinha& a, const ContaReceberLinha& b) {
                    return antesPorVencimento(a, b, ascendente);
                });
                break;
            }
        };
        // The environment can supply its own runner for the job; Background::run is the fallback.
        QCoro::Task<void> rodando = ambiente_.emSegundoPlano ? ambiente_.emSegundoPlano(trabalho) : Background::run(trabalho);
        co_await std::move(rodando);
        // The filter lines follow the rows they describe: a failed filtering changes neither.
        inicio_ = inicio;
        fim_ = fim;
        descricaoTipoPeriodo_ = EnumTipoPeriodoHelper::descricao(tipoPeriodo);
        situacao_ = ContasReceberSituacaoHelper::name(situacao);
        dispositivo_ = dispositivo;
        // Holding the old list here keeps the assignment below from destroying it inside the
        // action. The reference is handed to Background::soltar afterwards.
        Linhas anteriores = linhas_.peek();
        // A failed filtering jumps past this block, so the rows, the totals and contasFiltradas
        // keep their earlier values.
        action([&] {
            linhas_ = Linhas(linhas);
            totais_ = *totais;
            contasFiltradas = true;
        });
        Background::soltar(std::move(anteriores));
    } catch (...) {
        erro = std::current_exception();
    }
    // Runs after success and failure alike, and before the rethrow, so the flag does not stay
    // raised when the caller gets the exception.
    action([&] { filtrando = false; });
    if (erro) std::rethrow_exception(erro);
}

// Describes the last successful filtering, from the fields filtrar stores beside the rows, not the
// choices now on the screen.
std::vector<ReportFilter> ContasReceberController::filtros() const
{
    std::vector<ReportFilter> f;
    if (std::optional<ReportFilter> periodo = filtroPeriodoRelatorio(inicio_, fim_)) {
        // Replaces the helper's label with the kind of period that was filtered; without a period
        // the line is left out.
        periodo->label = descricaoTipoPeriodo_ + QStringLiteral(": ");
        f.push_back(*periodo);
    }
    f.push_back({QStringLiteral("Situação"), situacao_});
    if (dispositivo_) f.push_back({QStringLiteral("Dispositivo: "), dispositivo_->nome.value_or(QString())});
    return f;
}

// Eleven columns, matched by position with the values of linhaRelatorio. A column added, removed
// or moved here needs the same change there, or values appear under the wrong title.
std::vector<ReportColumn> ContasReceberController::colunas()
{
    // Builds a right-aligned money column; the last argument says whether the column is totalled.
    auto dinheiro = [](const char* titulo, int flex, bool total) {
        ReportColumn c(QString::fromUtf8(titulo), flex, ReportAlignment::centerRight);
        c.format(TypeFormat::moneyWithoutSymbol).total(total);
        return c;
    };
    return {ReportColumn(QStringLiteral("Liquidação"), 4, ReportAlignment::center),
            ReportColumn(QStringLiteral("Emissão"), 4, ReportAlignment::center),
            ReportColumn(QStringLiteral("Documento"), 5, ReportAlignment::centerLeft),
            ReportColumn(QStringLiteral("Vencimento"), 4, ReportAlignment::center),
            dinheiro("Valor R$", 6, false),
            dinheiro("Juros R$", 4, true),
            dinheiro("Multa R$", 4, true),
            dinheiro("A liquidar R$", 6, false),
            dinheiro("Reparcelado R$", 6, false),
            dinheiro("Liquidado R$", 6, true),
            dinheiro("Ativo R$", 6, true)};
}

// Gives the values in the order of colunas. Amounts stay numbers, since the column's format turns
// them into text, while dates are already formatted here.
std::vector<QVariant> ContasReceberController::linhaRelatorio(const ContaReceberLinha& l)
{
    const RecebimentoPagamentoStore& s = *l.store;
    // "A liquidar" is what the screen shows under that name: the amount with interest and fine.
    return {data(s.dataLiquidacao),
            data(s.dataEmissao()),
            s.contaPagarReceber.documento.value_or(QString()),
            data(s.contaPagarReceber.vencimento),
            s.contaPagarReceber.valor,
            l.juros,
            l.multa,
            l.valorLiquido,
            l.valorReparcelado,
            s.valorLiquidado,
            l.valorAtivo};
}

// Must agree with the number of lines linhaTela adds: three for every row and two more for a
// settled one.
int ContasReceberController::subsTela(const ContaReceberLinha& l) { return l.store->isLiquidado() ? 5 : 3; }

RelatorioLinha ContasReceberController::linhaTela(const ContaReceberLinha& l)
{
    const RecebimentoPagamentoStore& s = *l.store;
    RelatorioLinha r;
    r.titulo = nomeCliente(s);
    r.valor = DoubleExtension::money(s.contaPagarReceber.valor);
    r.subs.push_back({QStringLiteral("description"), QStringLiteral("Doc: ") + s.contaPagarReceber.documento.value_or(QString()),
                      QStringLiteral("Multa: ") + DoubleExtension::money(l.multa)});
    r.subs.push_back({QStringLiteral("calendar_today"), QStringLiteral("Emissão: ") + data(s.dataEmissao()),
                      QStringLiteral("Juros: ") + DoubleExtension::money(l.juros)});
    r.subs.push_back({QStringLiteral("calendar_today"), QStringLiteral("Venc: ") + data(s.contaPagarReceber.vencimento),
                      QStringLiteral("A liquidar: ") + DoubleExtension::money(l.valorLiquido)});
    if (s.isLiquidado()) {
        // Taken before the push, so it is the zero-based index of the "Recebido" line: 3, after
        // the three common lines.
        r.subDestacado = static_cast<int>(r.subs.size());
        r.subs.push_back({{}, QStringLiteral("Recebido"), DoubleExtension::money(s.valorLiquidado)});
        // The rescheduled amount is shown only when positive. A row of 107 settled with 107 or
        // more leaves this text empty.
        r.subs.push_back({QStringLiteral("calendar_today"), data(s.dataLiquidacao),
                          l.valorReparcelado > 0 ? QStringLiteral("Reparcelado: ") + DoubleExtension::money(l.valorReparcelado) : QString()});
    }
    return r;
}

// An unset provider and a provider that returns no company end in the same exception.
DadosEmpresaDto ContasReceberController::empresa() const
{
    std::optional<DadosEmpresaDto> e = ambiente_.dadosEmpresa ? ambiente_.dadosEmpresa() : std::nullopt;
    if (!e) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));
    return *e;
}

// The flat form of the report, with one line per instalment and the customer as a column. It
// carries the columns and the row conversion but no rows; exportarParaCsv passes those separately.
std::shared_ptr<Report<ContaReceberLinha>> ContasReceberController::gerarReport()
{
    const DadosEmpresaDto e = empresa();
    const ConfigComprovantesDto config = ambiente_.configComprovantes ? ambiente_.configComprovantes() : ConfigComprovantesDto{};
    auto r = std::make_shared<Report<ContaReceberLinha>>();
    r->title = QStringLiteral("Contas a receber");
    r->subtitle = e.nome.value_or(QString());
    r->filters = filtros();
    r->columns = colunas();
    // Goes in at index 1, right after "Liquidação". toRow inserts the name at the same index, and
    // the two must move together. The PDF does without this column because it groups by customer.
    r->columns.insert(r->columns.begin() + 1, ReportColumn(QStringLiteral("Cliente"), 4, ReportAlignment::center));
    r->toRow = [](const ContaReceberLinha& l) {
        std::vector<QVariant> v = linhaRelatorio(l);
        v.insert(v.begin() + 1, nomeCliente(*l.store));
        return v;
    };
    r->logo = e.logoEmpresa;
    r->showLogo = config.habilitadoLogoEmpresa;
    r->environment = ambiente_.report;
    return r;
}

// Builds the PDF on the calling thread from the current rows, with the same montarPdf that
// exportarParaPdf runs on a worker.
PdfReport ContasReceberController::gerarPdf() const
{
    const DadosEmpresaDto e = empresa();
    const ConfigComprovantesDto config = ambiente_.configComprovantes ? ambiente_.configComprovantes() : ConfigComprovantesDto{};
    return montarPdf(linhas_.peek(), e, config, filtros());
}

// Works only from its arguments and reads no controller state, which lets a worker thread call it.
PdfReport ContasReceberController::montarPdf(const Linhas& linhas, const DadosEmpresaDto& e, const ConfigComprovantesDto& config,
                                             std::vector<ReportFilter> filtros)
{
    // By customer, in the order of each one's first row; rows keep the list's order.
    std::vector<CabecalhoClienteWidget::Grupo> grupos;
    // Maps a customer id to an index in grupos. An index stays valid when grupos grows, whereas a
    // pointer to a group might not. Instalments of customers A, B, A give group A with the first
    // and third rows and group B with the second.
    QHash<QString, size_t> posicao;
    // The stores' rows, found back by address.
    QHash<const RecebimentoPagamentoStore*, const ContaReceberLinha*> porStore;
    for (const ContaReceberLinha& l : *linhas) {
        const QString id = l.store->contaPagarReceber.idCliente.value_or(QString());
        auto it = posicao.find(id);
        if (it == posicao.end()) {
            // The size before the push is the index the new group is about to get.
            it = posicao.insert(id, grupos.size());
            grupos.push_back({id, {}});
        }
        grupos[*it].second.push_back(l.store.get());
        porStore.insert(l.store.get(), &l);
    }
    PdfReport pdf;
    pdf.title = QStringLiteral("Contas a receber");
    pdf.subtitle = e.nome.value_or(QString());
    pdf.filters = std::move(filtros);
    pdf.columns = colunas();
    // The lambda refers to the local map, and build() is called in the same statement, while the
    // map exists. The groups hold only stores from the loop above, so each lookup finds its row
    // and the pointer is not null.
    pdf.groups = CabecalhoClienteWidget(std::move(grupos), [&porStore](const RecebimentoPagamentoStore& s) {
                     return linhaRelatorio(*porStore.value(&s));
                 }).build();
    pdf.orientation = ReportOrientation::landscape;
    pdf.logo = e.logoEmpresa;
    pdf.showLogo = config.habilitadoLogoEmpresa;
    return pdf;
}

QCoro::Task<void> ContasReceberController::exportarParaCsv()
{
    // The list is taken at the call, so a filtering that ends during the export does not change
    // its rows. The last argument lets the helper switch gerandoRelatorio.
    return RelatorioExportacao::exportarLinhas<ContaReceberLinha>([this] { return gerarReport(); }, linhas_.peek(), false,
                                                                  [this](bool v) { setGerandoRelatorio(v); });
}

QCoro::Task<void> ContasReceberController::exportarParaPdf()
{
    setGerandoRelatorio(true);
    std::exception_ptr erro;
    try {
        // The rows as shown now; the company, the groups and the file are made on the worker.
        const Linhas linhas = linhas_.peek();
        const ReportEnvironment env = ambiente_.report;
        auto empresas = ambiente_.dadosEmpresa;
        auto configs = ambiente_.configComprovantes;
        // filtros() is evaluated here, on the calling thread, because it reads fields that filtrar
        // changes. The job holds copies and no `this`, which is why it repeats the company check
        // instead of calling empresa().
        std::function<QString()> escrita = [linhas, env, empresas, configs, filtros = filtros()] {
            const std::optional<DadosEmpresaDto> e = empresas ? empresas() : std::nullopt;
            if (!e) throw AppException(QStringLiteral("Não foi possível carregar os dados da empresa."));
            const ConfigComprovantesDto config = configs ? configs() : ConfigComprovantesDto{};
            return montarPdf(linhas, *e, config, filtros).generate(env.targetFolder(), env.currentTime());
        };
        QCoro::Task<QString> escrevendo = Background::run(escrita);
        // The job returns the path of the written file, so opening starts only after writing has
        // finished.
        const QString arquivo = co_await std::move(escrevendo);
        QCoro::Task<void> abrindo = ReportExport::openPdf(arquivo, QStringLiteral("Contas a receber"), env);
        co_await std::move(abrindo);
    } catch (...) {
        // Keeps the failure so that gerandoRelatorio is lowered before the caller receives it.
        erro = std::current_exception();
    }
    setGerandoRelatorio(false);
    if (erro) std::rethrow_exception(erro);
}
