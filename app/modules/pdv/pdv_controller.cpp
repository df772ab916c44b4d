/*
 * Holds the state behind the sale screen: the current sale, the settings read by load, the
 * register flag and the display choices. load reads the settings, then starts an empty sale or
 * adopts the one passed in. Item commands reject changes while the attendance is closing, ask
 * through the UI, check that the controller is still alive, and only then write. Deleting an item
 * or leaving a changed sale adds a permission step, with an administrator request when the
 * operator lacks the right.
 */
#include "modules/pdv/pdv_controller.h"

#include "modules/pdv/submodules/venda/submodules/atendimento/exceptions/operacao_bloqueada_atendimento_em_fechamento_exception.h"

#include <cmath>

#include <QTimer>

#include "modules/administrativo/config_mesas_comandas/services/i_config_mesas_comandas_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/app_config/app_config_service.h"
#include "modules/delivery/dtos/enum_delivery.h"
#include "modules/pdv/services/pdv_produto_service.h"
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_service.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/taxa/stores/venda_taxa_servico_store.h"
#include "shared/exceptions/app_exception.h"
#include "shared/exceptions/shared_exceptions.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// Stands in when no timer factory was injected. It starts on construction and fires once;
// destroying it stops the countdown, as the QTimer is a member.
class QtPdvTimer : public IPdvTimer {
public:
    QtPdvTimer(int ms, std::function<void()> onTimeout)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [fn = std::move(onTimeout)] { fn(); });
        timer_.start(ms);
    }
    void cancel() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

// Only a delivery sale starts with a delivery record, already open and stamped with the current
// time.
VendaStorePtr novaVenda(EnumTipoVenda tipo)
{
    VendaStore::Campos c;
    c.tipoVenda = tipo;
    if (tipo == EnumTipoVenda::delivery)
        c.delivery = std::make_shared<VendaDeliveryStore>(EnumDeliveryPedidoStatus::aberto, QDateTime::currentDateTime());
    return std::make_shared<VendaStore>(false, 0, std::move(c));
}

}  // namespace

PdvController::PdvController(Servicos servicos)
    : venda(novaVenda(EnumTipoVenda::negociacao)), s_(std::move(servicos)),
      ultimaVendaVisible_([this] {
          // Shows a last sale that is not a delivery while the current total is 0 and no item is
          // cancelled. A sale whose one item was cancelled therefore keeps it hidden, even with
          // the total back at 0.
          if (!ultimaVendaStore.temVenda() || ultimaVendaStore.isDelivery()) return false;
          const VendaStorePtr& v = venda();
          if (v->valorTotal() != 0) return false;
          for (const auto& i : v->listaItens())
              if (i->cancelado()) return false;
          return true;
      }),
      botaoConcluirVisible_([this] { return venda()->valorTotal() > 0 || !ultimaVendaVisible(); })
{
}

// Coroutines copy the shared flag before a wait and read it afterwards, so one that resumes after
// destruction returns without touching the members.
PdvController::~PdvController()
{
    *vivo_ = false;
    if (debounceTimer_) debounceTimer_->cancel();
}

std::unique_ptr<IPdvTimer> PdvController::iniciarTimer(int ms, std::function<void()> onTimeout)
{
    if (s_.timer) return s_.timer(ms, std::move(onTimeout));
    return std::make_unique<QtPdvTimer>(ms, std::move(onTimeout));
}

// ---- computed ----

bool PdvController::enableOpcaoImprimir() const
{
    return isAtendimento() && venda()->base().dataHoraCriado.has_value() && !venda()->finalizacaoAtendimentos;
}

// At a total of 0 this is the opposite of ultimaVendaVisible, so the screen offers one or the
// other; above 0 it is true.
bool PdvController::botaoConcluirVisible() const { return botaoConcluirVisible_(); }
bool PdvController::ultimaVendaVisible() const { return ultimaVendaVisible_(); }

bool PdvController::visibleFinalizarAtendimentos() const
{
    const auto& c = configMesasComandas();
    return c && c->habilitado && c->tipoAtendimento == EnumTipoAtendimentoConfig::comandas && !venda()->finalizacaoAtendimentos;
}

bool PdvController::visibleCaixaFechadoMesasDelivery() const
{
    return !s_.ambiente->operadorAtendente() && !temCaixaAberto() && !isNegociacao();
}

bool PdvController::visibleCaixaAbertoMesasDelivery() const
{
    return !s_.ambiente->operadorAtendente() && (temCaixaAberto() || !isNegociacao());
}

bool PdvController::atendimentoComCaixaAberto() const
{
    return isAtendimento() && !venda()->finalizacaoAtendimentos && temCaixaAberto();
}

bool PdvController::notaFiscalHabilitada() const
{
    // Needs both a certificate and the settings' own switch. notaFiscalConfigurada stops at the
    // certificate, so it stays true when notes are turned off.
    const auto& c = nfeConfig();
    return c && c->certificadoDigital.has_value() && c->habilitada();
}

bool PdvController::notaFiscalConfigurada() const
{
    const auto& c = nfeConfig();
    return c && c->certificadoDigital.has_value();
}

double PdvController::quantidadeNaVenda(const ProdutoDto& produto) const
{
    const VendaStorePtr& v = venda();
    double soma = 0;
    // A multi-flavour product is counted by its compositions, not by the flavours inside them: one
    // composition of quantity 2 with three flavours counts 2.
    if (produto.tipoProdutoComposicao == EnumTipoProdutoComposicao::multissabor) {
        for (const auto& c : v->composicoes())
            if (c->idProduto == produto.base.id && !c->cancelado()) soma += c->qtd();
        return soma;
    }
    // Items inside a composition are left out: a product sold alone with quantity 3 and also used
    // as a flavour counts 3.
    for (const auto& i : v->listaItens())
        if (i->idProduto == produto.base.id && !i->cancelado() && !i->composicao) soma += i->qtd();
    return soma;
}

// ---- loading ----

QCoro::Task<void> PdvController::load(EnumTipoVenda tipoVenda, std::optional<int> status, VendaStorePtr vendaArg,
                                      std::shared_ptr<VendaClienteStore> vendaCliente)
{
    action([&] {
        isLoading = true;
        statusMesaComanda = status;
    });
    try {
        verificarCaixaAberto();
        const std::optional<AppConfigDto> config = s_.appConfig ? s_.appConfig->getFirst() : std::nullopt;
        if (config) {
            apenasProdutosComEstoque = config->apenasProdutosComEstoque;
            exibirEstoque = config->exibirEstoque;
            solicitarCpf = config->solicitarCpf;
            exibirProdutosEmGrid = config->exibirProdutosPDVEmGrid;
        }
        dadosEmpresa = s_.dadosEmpresa ? s_.dadosEmpresa->getFirst() : std::nullopt;
        // A throw here or at the city check leaves the settings already read in place and the
        // current sale unchanged.
        if (!dadosEmpresa) throw AppException(QStringLiteral("Os dados da empresa não foram cadastrados."));
        carregarNfeConfig();
        const auto& endereco = dadosEmpresa->endereco;
        // The state code selects the default CPF limits below, so a missing or blank one stops the
        // load.
        if (!endereco.cidade || !endereco.cidade->siglaEstado || endereco.cidade->siglaEstado->trimmed().isEmpty())
            throw AppException(QStringLiteral("A cidade do endereço da empresa não foi cadastrada nos dados da empresa."));
        const QString uf = *endereco.cidade->siglaEstado;
        definirLimiteCpf = config ? config->definirLimiteValorOrDefault(uf).value_or(false) : false;
        valorLimiteCpf = config ? config->valorLimiteCpfOrDefault(uf).value_or(0.0) : 0.0;
        configMesasComandas = s_.configMesasComandas ? s_.configMesasComandas->getFirst() : std::nullopt;
        // Must come before limparOperacao, which takes the new sale's type from the current one. A
        // sale passed in replaces this one and keeps its own type.
        venda()->setTipoVenda(tipoVenda);
        if (!vendaArg) {
            limparOperacao();
            // Set after the reset, since the reset swaps in a new sale and a customer set earlier
            // would be lost.
            if (isDelivery()) venda()->setCliente(vendaCliente);
        } else {
            if (vendaArg->vendaFinalizada()) throw AppException(QStringLiteral("Não é possível editar uma venda já finalizada."));
            venda = vendaArg;
        }
    } catch (...) {
        // Cleared on failure too, or the screen would stay loading; the caller still gets the
        // exception.
        isLoading = false;
        throw;
    }
    isLoading = false;
    // The body never waits; this statement makes it a coroutine, so failures reach the caller
    // through the task.
    co_return;
}

std::optional<NfeConfigDto> PdvController::carregarNfeConfig()
{
    std::optional<NfeConfigDto> c = s_.nfeConfig ? s_.nfeConfig->getFirst() : std::nullopt;
    nfeConfig = c;
    return c;
}

void PdvController::verificarCaixaAberto()
{
    temCaixaAberto = s_.fechamentoCaixa->temCaixaAberto(s_.ambiente->idDispositivo());
}

// Asks the service again rather than reading temCaixaAberto, which may be stale, and leaves that
// flag as it was.
void PdvController::validarCaixaAberto()
{
    if (!s_.fechamentoCaixa->temCaixaAberto(s_.ambiente->idDispositivo()))
        throw AppException(QStringLiteral("Não é possível realizar esta operação com o caixa fechado."));
}

QCoro::Task<void> PdvController::abrirCaixaDialog()
{
    if (!s_.fechamentoCaixa->temCaixaAberto(s_.ambiente->idDispositivo()) && ui_) {
        auto vivo = vivo_;
        co_await ui_->abrirCaixa();
        if (!*vivo) co_return;
    }
    // Runs even when no dialog was needed, so the flag follows the stored state whether or not the
    // operator opened the register.
    verificarCaixaAberto();
}

void PdvController::limparOperacao()
{
    // Read first, because the replacement below drops the sale that holds it.
    const EnumTipoVenda tipo = venda()->tipoVenda();
    action([&] {
        venda = novaVenda(tipo);
        qtdVendasCliente = std::nullopt;
        quantidadeItemAInserir = 1;
    });
}

// ---- item menu ----

void PdvController::validarAlteracaoVenda()
{
    // A sale without an attendance passes. The item commands call this first, so a blocked change
    // throws before a dialog opens.
    const auto& a = venda()->atendimento();
    if (a && a->emFechamento())
        throw OperacaoBloqueadaAtendimentoEmFechamentoException();
}

QCoro::Task<void> PdvController::alterarQuantidadeItem(VendaItemPtr item)
{
    validarAlteracaoVenda();
    auto vivo = vivo_;
    const std::optional<double> qtd = co_await showDialogInformarQuantidade(item);
    if (!*vivo || !qtd) co_return;
    item->setQtd(*qtd);
}

QCoro::Task<void> PdvController::observacaoItem(VendaItemPtr item)
{
    validarAlteracaoVenda();
    if (!ui_) co_return;
    // An item that belongs to a composition keeps its note on the composition, so its flavours
    // share one.
    const std::optional<QString> atual = item->composicao ? item->composicao->observacao() : item->observacao();
    auto vivo = vivo_;
    const std::optional<QString> texto = co_await ui_->informarObservacao(QStringLiteral("Observação do item"), atual);
    if (!*vivo || !texto) co_return;
    const QString limpo = texto->trimmed();
    // Text of only spaces clears the note, while "  sem gelo " is stored as "sem gelo".
    const std::optional<QString> nova = limpo.isEmpty() ? std::nullopt : std::optional<QString>(limpo);
    if (item->composicao) item->composicao->setObservacao(nova);
    else item->setObservacao(nova);
}

QCoro::Task<void> PdvController::deletarItem(VendaItemPtr item)
{
    validarAlteracaoVenda();
    if (!ui_) co_return;
    auto vivo = vivo_;
    const bool confirmado = co_await ui_->confirmarDeletarItem();
    if (!*vivo || !confirmado) co_return;
    bool pode = true;
    QString motivo;
    // The refusal is kept in pode and motivo because C++ allows no co_await inside a catch block,
    // and the administrator request has to wait.
    try {
        auto verificacao = s_.ambiente->verificaOperadorPodeCancelar();
        co_await verificacao;
    } catch (const OperadorNaoPodeCancelarException& e) {
        pode = false;
        motivo = e.message();
    }
    if (!*vivo) co_return;
    if (!pode) {
        QString descricao = item->descricao();
        double valor = item->valorTotalLiquido();
        // One flavour stands for the whole composition, so the request names all its live
        // flavours, as in "Pizza (Calabresa, Milho)", and shows the composition's total.
        if (item->composicao) {
            QStringList sabores;
            for (const auto& i : item->composicao->itensVivos()) sabores << i->descricao();
            descricao = item->composicao->descricao.value_or(QString()) + QStringLiteral(" (") + sabores.join(QStringLiteral(", ")) +
                        QStringLiteral(")");
            valor = item->composicao->valorTotalLiquido();
        }
        const QString detalhes = QStringLiteral("Permissão concedida para excluir o item ") + descricao + QStringLiteral(" com valor ") +
                                 DoubleExtension::money(valor);
        auto pedido = ui_->solicitarPermissaoAdmin(detalhes, motivo, EnumTipoAutenticacao::cancelamentoItem);
        const bool autorizado = co_await pedido;
        if (!*vivo || !autorizado) co_return;
    }
    // Cancelling only sets the flag; the items stay in the sale. For a composition each live
    // flavour is flagged, so it is cancelled as a whole.
    action([&] {
        if (item->composicao)
            for (const auto& i : item->composicao->itensVivos()) i->cancelado = true;
        else
            item->cancelado = true;
    });
}

// ---- display actions ----

bool PdvController::setShowTextFieldBuscaProduto(bool v)
{
    showTextFieldBuscaProduto = v;
    return v;
}

int PdvController::setQuantidadeItemAInserir(int v)
{
    quantidadeItemAInserir = v;
    return v;
}

void PdvController::alterarLayoutProdutos(bool emGrid)
{
    exibirProdutosEmGrid = emGrid;
    // The choice also goes to the app settings, from which load restores it; without the service
    // it lasts only in memory.
    if (s_.appConfig) s_.appConfig->saveExibirProdutosPDVEmGrid(emGrid);
}

bool PdvController::setVisibleMultissabores()
{
    visibleMultissabores = !visibleMultissabores.peek();
    return visibleMultissabores.peek();
}

void PdvController::setPageViewItemActive(int index) { pageViewItemActive = index; }

// ---- leaving ----

QCoro::Task<bool> PdvController::sairCaixaOptionMenu(bool requestConfirmation)
{
    // True lets the operator leave. It is immediate when no confirmation is requested, nothing
    // changed or there is no screen to ask.
    if (!requestConfirmation || !venda.peek()->alterada() || (!ui_ && !caixaUi_)) co_return true;
    // The cash screen takes precedence and gets the authorisation as a callback, so the check runs
    // while its sheet is open.
    if (caixaUi_) {
        auto sheet = caixaUi_->confirmarDescarteSaida([this] { return autorizarCancelamento(); });
        co_return co_await std::move(sheet);
    }
    auto vivo = vivo_;
    auto pergunta = ui_->confirmarDescarteSaida();
    const bool descartar = co_await pergunta;
    if (!*vivo || !descartar) co_return false;
    // Holds the refusal's text; none means the operator may cancel alone. It is examined outside
    // the handler, where waiting for the administrator is possible.
    std::optional<QString> recusa;
    try {
        auto verificacao = s_.ambiente->verificaOperadorPodeCancelar();
        co_await verificacao;
    } catch (const OperadorNaoPodeCancelarException& e) {
        recusa = e.message();
    }
    if (!*vivo) co_return false;
    if (!recusa) co_return true;
    auto pedido = ui_->solicitarPermissaoAdmin(QStringLiteral("Permissão concedida para cancelar a venda."), *recusa,
                                               EnumTipoAutenticacao::cancelamentoVenda);
    const bool autorizado = co_await pedido;
    // No member is used after this last wait, so the alive flag needs no check.
    co_return autorizado;
}

// ---- texts ----

QString PdvController::setSubtitulo(double m, double M)
{
    const QString maximo = DoubleExtension::formatted(M);
    // With minimum m and maximum M, 0 and 3 give the "Escolha até" form, 1 and 3 the "Escolha de 1
    // até" form, and 2 and 4 the plain text without numbers.
    if (m == 0 && M == 0) return QStringLiteral("Escolha os complementos");
    if (m == 0 && M > 1) return QStringLiteral("Escolha até ") + maximo + QStringLiteral(" complementos");
    if (m == 1 && M > 1) return QStringLiteral("Escolha de 1 até ") + maximo + QStringLiteral(" complementos");
    if (m > 1 && M > 1) return QStringLiteral("Escolha os complementos");
    if (m == 1 && M == 1) return QStringLiteral("Escolha 1 complemento");
    if (m == 0 && M == 1) return QStringLiteral("Escolha o complemento");
    return QStringLiteral("Escolha os complemento");
}

QString PdvController::toString() const
{
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    // Larger objects appear by type name and lists by their size, which keeps the text short; an
    // absent value prints as null.
    QStringList l;
    l << QStringLiteral("quantidadeItemAInserir: %1").arg(quantidadeItemAInserir.peek());
    l << QStringLiteral("configMesasComandas: %1").arg(configMesasComandas.peek() ? QStringLiteral("ConfigMesasComandasDto") : QStringLiteral("null"));
    l << QStringLiteral("pageViewItemActive: %1").arg(pageViewItemActive.peek());
    l << QStringLiteral("produtosFiltrados: %1").arg(produtosFiltrados.items().size());
    l << QStringLiteral("venda: VendaStore");
    l << QStringLiteral("ultimaVendaStore: UltimaVendaStore");
    l << QStringLiteral("visibleMultissabores: ") + b(visibleMultissabores.peek());
    l << QStringLiteral("grupos: %1").arg(grupos.items().size());
    l << QStringLiteral("grupoSelecionado: ") + (grupoSelecionado.peek() ? grupoSelecionado.peek()->descricao.value_or(QString()) : QStringLiteral("null"));
    l << QStringLiteral("ultimoTextoPesquisado: ") + ultimoTextoPesquisado.peek();
    l << QStringLiteral("textoPesquisa: ") + textoPesquisa.peek();
    l << QStringLiteral("showTextFieldBuscaProduto: ") + b(showTextFieldBuscaProduto.peek());
    l << QStringLiteral("isLoading: ") + b(isLoading.peek());
    l << QStringLiteral("temCaixaAberto: ") + b(temCaixaAberto.peek());
    l << QStringLiteral("filtrando: ") + b(filtrando.peek());
    l << QStringLiteral("qtdVendasCliente: ") + (qtdVendasCliente.peek() ? QString::number(*qtdVendasCliente.peek()) : QStringLiteral("null"));
    l << QStringLiteral("exibirProdutosEmGrid: ") + b(exibirProdutosEmGrid.peek());
    l << QStringLiteral("nfeConfig: ") + (nfeConfig.peek() ? QStringLiteral("NfeConfigDto") : QStringLiteral("null"));
    l << QStringLiteral("isNegociacao: ") + b(isNegociacao());
    l << QStringLiteral("isDelivery: ") + b(isDelivery());
    l << QStringLiteral("isAtendimento: ") + b(isAtendimento());
    l << QStringLiteral("botaoConcluirVisible: ") + b(botaoConcluirVisible());
    l << QStringLiteral("ultimaVendaVisible: ") + b(ultimaVendaVisible());
    l << QStringLiteral("notaFiscalHabilitada: ") + b(notaFiscalHabilitada());
    l << QStringLiteral("notaFiscalConfigurada: ") + b(notaFiscalConfigurada());
    return l.join(QStringLiteral(",\n")) + QStringLiteral("\n    ");
}
