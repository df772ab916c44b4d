/*
 * Gives the payment tests a scriptable host, helpers for keys and labels, and a fixture that opens
 * the page over them. A test sets public fields on the host to choose its answers, opens the page
 * with abrir, waits with pronto and sends keys; the host's methods count or store the calls they
 * get, for the test to compare. Keys go to the focused widget of the top dialog, or to the page
 * when there is none. The page works on the host it was given by reference, so it has to be
 * deleted before that host goes away.
 */
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include "component_test.h"
#include "modules/integracoes/delivery/submodules/taxa/dtos/taxa_delivery_dto.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/pagamento/controllers/i_pagamento_host.h"
#include "modules/pdv/pagamento/pdv_pagamento_page.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_forma_pagamento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/exceptions/app_exception.h"
#include "venda_test_support.h"

namespace pagamento_test {

// Stores the texts and type of a request and answers with concede, which refuses unless a test
// sets it.
class PermissaoFalsa : public ISolicitarPermissaoAdmin {
public:
    QCoro::Task<bool> solicitar(QWidget*, const QString& detalhes, const QString& mensagem, EnumTipoAutenticacao tipo,
                                std::optional<QString>) override
    {
        pedidos.push_back({detalhes, mensagem, tipo});
        co_return concede;
    }
    // solicitar fills this by position, and the first two members are both strings: changing their
    // order would still compile but swap the texts.
    struct Pedido {
        QString detalhes;
        QString mensagem;
        EnumTipoAutenticacao tipo;
    };
    std::vector<Pedido> pedidos;
    bool concede = false;
};

// The sale screen's side of the payment page, over a real sale store.
class HostFalso : public IPagamentoHost {
public:
    HostFalso() : venda_(std::make_shared<VendaStore>(false, 0)) {}

    std::shared_ptr<VendaStore> venda() const override { return venda_; }
    void setVenda(std::shared_ptr<VendaStore> v) override { venda_ = std::move(v); }
    // A payment with this id counts as made on this device; the removal tests depend on the exact
    // text.
    QString idDispositivo() const override { return QStringLiteral("dispositivo-1"); }
    QCoro::Task<void> validarCaixaAberto() override
    {
        // Thrown inside a coroutine, the exception reaches the caller when it awaits the task, not
        // at the call itself.
        if (!caixaAberto) throw AppException(QStringLiteral("Não é possível realizar esta operação com o caixa fechado."));
        co_return;
    }
    void verificarCaixaAberto() override {}
    QCoro::Task<void> carregarNfeConfig() override { co_return; }
    std::optional<DadosPosConfig> dadosPosConfig() const override { return posConfig; }
    bool verificaInformacoesPosHabilitado() const override { return posConfig && posConfig->informacoesPosHabilitado; }
    std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> getInstituicoesFinanceiras() override { return instituicoes; }
    bool atendimentoComCaixaAberto() const override { return venda_->isAtendimento() && caixaAberto; }
    bool visibleCaixaFechadoMesasDelivery() const override
    {
        return !caixaAberto && venda_->tipoVenda() != EnumTipoVenda::negociacao;
    }
    QCoro::Task<void> abrirCaixaDialog(QWidget*) override { co_return; }
    QCoro::Task<void> fecharContaOptionMenu(QWidget*) override
    {
        ++fecharConta;
        co_return;
    }
    QCoro::Task<void> taxasServicoOptionMenu(QWidget*) override
    {
        if (aoAbrirTaxas) aoAbrirTaxas();
        co_return;
    }
    QCoro::Task<bool> alterarDescontoVenda(QWidget*) override
    {
        // No value stands for a discount that was refused or abandoned: the sale is left alone and
        // the caller gets false.
        if (!novoDescontoReais) co_return false;
        venda_->preco.setDescontoReaisTotal(*novoDescontoReais);
        co_return true;
    }
    QCoro::Task<void> cancelarTransacoesPOS(QWidget*, std::shared_ptr<VendaFormaPagamentoStore> p) override
    {
        // A null pointer is recorded as it comes; it stands for cancelling all payments rather
        // than one.
        cancelados.push_back(p);
        co_return;
    }
    QCoro::Task<bool> showDialogQrCodePix(QWidget*) override { co_return true; }
    QCoro::Task<void> validarVendaComCloud(QWidget*, std::shared_ptr<VendaStore>) override { co_return; }
    QCoro::Task<bool> finalizarVenda(QWidget*, bool finalizar) override
    {
        // The call is recorded before the hold, so a test can see that a finish is under way while
        // segurarFinalizacao keeps it waiting, checked again every 5 ms. The answer is read after
        // the release, so it may still be changed during the hold.
        finalizacoes.push_back(finalizar);
        while (segurarFinalizacao) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return finalizarResponde;
    }
    void setAnimacaoUltimaVenda() override { ++animacoes; }
    QCoro::Task<void> aposFinalizar(QWidget*) override
    {
        ++voltas;
        co_return;
    }
    PermissoesOperadorFonte permissoes() const override
    {
        // The lambdas read the fields when they are called, so a test can change the operator's
        // rights after the page was built.
        return {[this] { return permissoesRow; }, [this] { return admin; }};
    }
    ISolicitarPermissaoAdmin& permissaoAdmin() override { return permissao; }

    // ---- the delivery page ----
    QCoro::Task<void> pagamentoDireto(QWidget* c) override
    {
        ++pagamentosDiretos;
        if (!padroes) co_return;
        // The qualified name runs the interface's own version; a plain call would come back to
        // this override.
        QCoro::Task<void> pagando = IPagamentoHost::pagamentoDireto(c);
        co_await std::move(pagando);
    }
    QCoro::Task<void> selecionarClienteDelivery(QWidget*) override
    {
        ++selecoesCliente;
        if (clienteEscolhido) venda_->setCliente(clienteEscolhido);
        co_return;
    }
    QCoro::Task<std::vector<TaxaDeliveryDto>> buscarTaxasDelivery() override
    {
        // GCC 12 moves from a member named in co_return: hand back a copy.
        std::vector<TaxaDeliveryDto> copia = taxas;
        co_return copia;
    }
    // Stands in for the fee list ("returns" `taxaEscolhida`), or opens it with `padroes`.
    QCoro::Task<std::optional<TaxaDeliveryDto>> selecionarTaxaDelivery(QWidget* c) override
    {
        ++selecoesTaxa;
        // The preset fee is the answer unless padroes is set. In that case the interface's result
        // replaces it, even when that result is empty.
        std::optional<TaxaDeliveryDto> escolhida = taxaEscolhida;
        if (padroes) {
            QCoro::Task<std::optional<TaxaDeliveryDto>> abrindo = IPagamentoHost::selecionarTaxaDelivery(c);
            escolhida = co_await std::move(abrindo);
        }
        co_return escolhida;
    }
    std::shared_ptr<VendaStore> ultimaVenda() const override { return ultima; }
    void resetUltimaVenda() override { ultima = nullptr; }
    QCoro::Task<void> adicionarNovoPedidoDelivery(std::shared_ptr<VendaStore> v) override
    {
        pedidosNoDelivery.push_back(std::move(v));
        co_return;
    }
    void voltarAoDelivery(QWidget* c) override
    {
        ++voltasAoDelivery;
        if (padroes) IPagamentoHost::voltarAoDelivery(c);
    }

    bool caixaAberto = true;
    bool finalizarResponde = true;
    bool admin = true;
    std::optional<PermissoesDto> permissoesRow;
    std::optional<DadosPosConfig> posConfig;
    std::optional<double> novoDescontoReais;
    std::function<void()> aoAbrirTaxas;
    std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> instituicoes;
    std::vector<bool> finalizacoes;
    std::vector<std::shared_ptr<VendaFormaPagamentoStore>> cancelados;
    int animacoes = 0;
    int voltas = 0;
    int fecharConta = 0;
    // Has to be set back to false by the test, or the finish goes on waiting.
    bool segurarFinalizacao = false;
    // The delivery page's navigation goes through the defaults (the router) too.
    bool padroes = false;
    int pagamentosDiretos = 0;
    int selecoesCliente = 0;
    std::shared_ptr<VendaClienteStore> clienteEscolhido;
    std::vector<TaxaDeliveryDto> taxas;
    std::optional<TaxaDeliveryDto> taxaEscolhida;
    int selecoesTaxa = 0;
    std::shared_ptr<VendaStore> ultima;
    std::vector<std::shared_ptr<VendaStore>> pedidosNoDelivery;
    int voltasAoDelivery = 0;
    PermissaoFalsa permissao;

private:
    std::shared_ptr<VendaStore> venda_;
};

// Sends press and release straight to the target, whatever has the focus, and both are handled
// before the function returns. The target must outlive the press, since the release goes to it
// too. Text fields insert the event's text rather than its key code, so typing into one needs
// texto.
inline void tecla(QWidget* alvo, int k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& texto = QString())
{
    QKeyEvent press(QEvent::KeyPress, k, m, texto);
    QApplication::sendEvent(alvo, &press);
    QKeyEvent release(QEvent::KeyRelease, k, m, texto);
    QApplication::sendEvent(alvo, &release);
}

// The widget of the top layer (or of `janela`) that has the keyboard focus.
inline QWidget* foco(QWidget* janela = nullptr)
{
    QWidget* base = ModalRoute::top() ? static_cast<QWidget*>(ModalRoute::top()) : janela;
    if (!base) return nullptr;
    // Asks the window for its focus widget rather than the application, which has none while no
    // window is active. If nothing in the window has focus, the base widget takes the keys.
    QWidget* f = base->window()->focusWidget();
    return f ? f : base;
}

// Keys as the keyboard sends them: to the widget that has the focus.
inline void digitar(const QString& teclas)
{
    // Accepts digits alone, since the key is worked out as an offset from '0': '3' becomes Key_3.
    // The focus is looked up again for each character because a key may move it. Without a dialog
    // on top there is no target, and nothing is typed.
    for (QChar c : teclas) {
        QWidget* alvo = foco();
        if (!alvo) return;
        tecla(alvo, Qt::Key_0 + (c.unicode() - u'0'), Qt::NoModifier, QString(c));
    }
}

// Collects the labels that would show if raiz were shown, so it also works on a widget that is not
// on screen. Hidden labels are left out, and a null root gives an empty list. Tests also compare
// positions in the list.
inline QStringList textos(QWidget* raiz)
{
    QStringList out;
    if (!raiz) return out;
    for (auto* l : raiz->findChildren<QLabel*>())
        if (l->isVisibleTo(raiz)) out << l->text();
    return out;
}

// Lists form and amount in the sale's own order, for comparing a whole split at once. A sale
// without a payment record gives an empty list.
inline std::vector<std::pair<EnumFormaPagamento, double>> pagamentos(const VendaStore& v)
{
    std::vector<std::pair<EnumFormaPagamento, double>> out;
    if (const auto& p = v.pagamento())
        for (const auto& f : p->formasPagamentos()) out.emplace_back(f->formaPagamento(), f->valor());
    return out;
}

class PagamentoPageTest : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        layout_ = new QVBoxLayout(&host);
        layout_->setContentsMargins(0, 0, 0, 0);
    }
    void TearDown() override
    {
        // Deleted ahead of the base teardown and of the members, because the page refers to
        // hostFalso. Deleting a child widget also takes it off its parent, so it is not freed
        // twice.
        delete page;
        page = nullptr;
        ComponentTest::TearDown();
    }
    PdvPagamentoPage* abrir(PdvPagamentoPageOptions o = {})
    {
        // Replaces any exit callback passed in the options, so that leaving the page shows up in
        // saidas.
        o.sair = [this](const QVariant& r, bool) {
            saidas.push_back(r);
        };
        page = new PdvPagamentoPage(hostFalso, std::move(o), &host);
        layout_->addWidget(page);
        settle();
        return page;
    }
    void pronto()
    {
        // A timeout ends this helper but not the test that called it.
        ASSERT_TRUE(waitUntil([&] { return page->controller().pronto.peek(); }));
        page->setFocus();
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // Without a dialog the key goes to the page itself, not to whichever child has the focus.
        QWidget* alvo = ModalRoute::top() ? foco() : page;
        tecla(alvo, k, m);
        // Lets pending events run before the test looks at the result; outcomes that take longer
        // still need waitUntil.
        settle();
    }
    // Looked up through the host each time, so it follows setVenda. A reference kept from before a
    // swap may outlive its sale.
    VendaStore& venda() { return *hostFalso.venda(); }

    venda_test::TimersManuais timers;
    HostFalso hostFalso;
    PdvPagamentoPage* page = nullptr;
    std::vector<QVariant> saidas;

private:
    QVBoxLayout* layout_ = nullptr;
};

}  // namespace pagamento_test
