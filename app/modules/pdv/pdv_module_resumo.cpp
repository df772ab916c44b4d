/*
 * Assembles the sale summary: its controller, the sharing of its documents and the route that
 * opens the page. The controller's binding must be registered before the route is built, because
 * the route gets the controller from the injector. Services and callbacks go into the controller,
 * while navigation, dialogs and the note steps go into the page's surroundings. Session, company,
 * note configuration, sale controller and router are held weakly, and each callback has its own
 * answer for when they are gone.
 */
#include "modules/pdv/pdv_module_resumo.h"

#include "modules/nota_fiscal/conectividade_por_par.h"

#include "modules/administrativo/dados_empresa/empresa_atual.h"
#include "modules/administrativo/nfe_config/nfe_config_atual.h"
#include "modules/operador/sessao_operador.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/nfe_config/nfe_config_module.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/cliente/services/cliente_service.h"
#include "modules/conta_pagar_receber/services/conta_pagar_receber_service.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "modules/operador/components/solicitar_permissao_admin_dialog.h"
#include "modules/pdv/components/impressao_comprovantes_dialog.h"
#include "modules/pdv/components/pdv_cliente_delivery.h"
#include "modules/pdv/components/step_nota_fiscal.h"
#include "modules/pdv/pages/pdv_listagem/pdv_venda_resumo/pdv_venda_resumo_page.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/services/reimpressao_comprovantes.h"
#include "modules/pdv/submodules/venda/services/venda_compartilhamento.h"
#include "modules/pdv/submodules/venda/services/venda_comprovantes_pdf.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/module/router.h"
#include "shared/repositories/base_centralizada_context.h"

namespace {

// Lets the wiring below tell a missing binding, returned as null, from a bound one before choosing
// a fallback.
template <typename I>
std::shared_ptr<I> seHouverResumo(Injector& inj)
{
    return inj.isBound<I>() ? inj.get<I>() : nullptr;
}

// The sale's notes as sharing reads them, over the note service.
class VendaDanfeNotas final : public IVendaDanfe {
public:
    explicit VendaDanfeNotas(std::shared_ptr<NotaFiscalService> notas) : notas_(std::move(notas)) {}
    // Existence is decided by loading the note by its id, so this costs a full lookup.
    bool notaExiste(const QString& id) override { return notas_->getById(id).has_value(); }
    QStringList arquivosDanfe(const QString& id, const std::optional<QString>& observacao, std::optional<int> numeroAtendimento) override
    {
        return notas_->gerarArquivosDanfe(id, observacao, numeroAtendimento).files();
    }
    std::optional<QString> notaQueReferencia(const QString& id) override
    {
        // The result is none when no note references the id, and also when the note found carries
        // no id of its own.
        const std::optional<NotaFiscalDto> n = notas_->getByIdNotaFiscalReferenciada(id);
        return n ? n->base.id : std::nullopt;
    }

private:
    std::shared_ptr<NotaFiscalService> notas_;
};

}  // namespace

// Builds a new sharing object on each call, with its own receipt generator, over the bound note
// service when that is usable.
std::shared_ptr<VendaCompartilhamento> compartilhamentoVenda(Injector& inj)
{
    // The adapter needs the concrete service, not just the interface. The cast gives null both for
    // an unbound service and for another implementation of the interface, and in either case a new
    // concrete one is created.
    auto notas = std::dynamic_pointer_cast<NotaFiscalService>(seHouverResumo<INotaFiscalService>(inj));
    if (!notas) notas = std::make_shared<NotaFiscalService>();
    VendaCompartilhamento::Dependencias d;
    d.comprovantes = std::make_shared<VendaComprovantesPdf>();
    d.danfe = std::make_shared<VendaDanfeNotas>(std::move(notas));
    return std::make_shared<VendaCompartilhamento>(std::move(d));
}

// Only registers the factory; the other bindings are looked up when it runs, so they may be
// registered after this call but must exist before the controller is first requested.
void bindResumoVenda(Injector& i)
{
    i.bindLazySingleton<PdvVendaResumoController>([](Injector& inj) {
        PdvVendaResumoController::Servicos s;
        // Fetched without asking whether it is bound, unlike the others, so the sale service is a
        // requirement of this factory.
        s.vendas = inj.get<IVendaService>();
        // Stays null when the bound sale service is not a VendaService; both pointers otherwise
        // share the same object.
        s.vendaFiscal = std::dynamic_pointer_cast<VendaService>(s.vendas);
        s.notas = std::dynamic_pointer_cast<NotaFiscalService>(seHouverResumo<INotaFiscalService>(inj));
        if (!s.notas) s.notas = std::make_shared<NotaFiscalService>();
        s.dadosEmpresa = seHouverResumo<IDadosEmpresaService>(inj);
        s.contas = seHouverResumo<IContaPagarReceberService>(inj);
        if (!s.contas) s.contas = std::make_shared<ContaPagarReceberService>();
        // This and the note configuration service have no fallback and may reach the controller as
        // null.
        s.clientes = seHouverResumo<ClienteService>(inj);
        s.nfeConfig = seHouverResumo<INfeConfigService>(inj);
        s.conectividade = ConectividadePorPar::autoridadeDaInstalacao();
        s.idDispositivo = [] { return BaseCentralizadaContext::idDispositivo(); };
        // The callbacks below copy these weak pointers, so the controller does not extend the life
        // of the configuration or the company.
        std::weak_ptr<INfeConfigAtual> nfe = seHouverResumo<INfeConfigAtual>(inj);
        std::weak_ptr<IEmpresaAtual> empresa = seHouverResumo<IEmpresaAtual>(inj);
        // Without a live configuration the answer is false, that is, not in homologation mode.
        s.modoHomologacao = [nfe] {
            auto c = nfe.lock();
            return c && c->modoHomologacao.peek();
        };
        // Needs both objects and loaded company data before asking; if one of them is missing the
        // dialog is not shown. The company data decides, given the current homologation mode.
        s.deveMostrarDialogProducao = [empresa, nfe] {
            auto e = empresa.lock();
            auto n = nfe.lock();
            return e && n && e->dadosEmpresa.peek() && e->dadosEmpresa.peek()->deveMostrarDialogProducao(n->modoHomologacao.peek());
        };
        s.nfeConfigGlobal = [nfe]() -> std::optional<NfeConfigDto> {
            auto c = nfe.lock();
            return c ? c->nfeConfigDto() : std::nullopt;
        };
        // Walks from company to address, city and state code, and stops with an empty string at
        // the first one that is absent.
        s.ufEmpresa = [empresa] {
            auto c = empresa.lock();
            if (!c || !c->dadosEmpresa.peek() || !c->dadosEmpresa.peek()->endereco.cidade) return QString();
            return c->dadosEmpresa.peek()->endereco.cidade->siglaEstado.value_or(QString());
        };
        std::weak_ptr<PdvController> pdv = seHouverResumo<PdvController>(inj);
        s.solicitarCpf = [pdv] {
            auto c = pdv.lock();
            return c && c->solicitarCpf;
        };
        // If the sale controller is gone, the sale comes back unchanged, so the caller gets a sale
        // in either case.
        s.excluirNegociacao = [pdv](VendaDto venda) -> QCoro::Task<VendaDto> {
            auto c = pdv.lock();
            if (!c) co_return venda;
            auto t = c->excluirNegociacao(venda);
            co_return co_await std::move(t);
        };
        if (s.notas) {
            VendaCompartilhamento::Dependencias d;
            d.comprovantes = std::make_shared<VendaComprovantesPdf>();
            d.danfe = std::make_shared<VendaDanfeNotas>(s.notas);
            auto compartilhamento = std::make_shared<VendaCompartilhamento>(std::move(d));
            // Both sharing callbacks own the same sharing object, which lives as long as either of
            // them.
            s.compartilharNFCeOuRecebimento = [compartilhamento](VendaDto venda, DadosEmpresaDto empresa,
                                                                 std::vector<ContaPagarReceberDto> contas)
                -> QCoro::Task<std::optional<SharePluginResponse>> {
                auto t = compartilhamento->compartilharNFCeOuRecebimento(std::move(venda), std::move(empresa), std::move(contas));
                co_return co_await std::move(t);
            };
            // The argument order differs from the callback above: here the sale comes last, not
            // first.
            s.compartilharVendaNaoFiscal = [compartilhamento](DadosEmpresaDto empresa, std::vector<ContaPagarReceberDto> contas,
                                                              VendaDto venda) -> QCoro::Task<std::optional<SharePluginResponse>> {
                auto t = compartilhamento->compartilharVendaNaoFiscal(std::move(empresa), std::move(contas), std::move(venda));
                co_return co_await std::move(t);
            };
        }
        auto comprovantes = seHouverResumo<IComprovanteService>(inj);
        auto configComprovantes = seHouverResumo<IConfigComprovantesService>(inj);
        // Printing an issued note needs both services. If one is missing the callback stays empty,
        // so it has to be tested before it is called.
        if (comprovantes && configComprovantes) {
            s.imprimirNotaEmitida = [comprovantes, configComprovantes](NotaFiscalDto nota, VendaDto venda) -> QCoro::Task<void> {
                // The receipt settings are read again for each print, so a change applies to the
                // next note. With NFC-e receipts turned off the task ends without printing.
                const ConfigComprovantesDto cfg = configComprovantes->getConfig();
                if (!cfg.habilitadoNFCe) co_return;
                auto t = comprovantes->imprimirDANFE(std::move(nota), cfg.habilitadoLogoEmpresa, venda.numeroAtendimento, venda.observacao);
                co_await std::move(t);
            };
        }
        return std::make_shared<PdvVendaResumoController>(std::move(s));
    });
}

// Builds the page from the route's arguments: idVenda names the sale, and podeExibirMenu
// optionally overrides whether the menu may be shown.
ModuleRoute rotaResumoVenda()
{
    return ModuleRoute::child(QStringLiteral("/pdv_venda_resumo"), [](const RouteArgs& a) -> QWidget* {
        Injector& inj = *a.injector;
        PdvVendaResumoPage::Ambiente amb;
        amb.idVenda = a.data.value(QStringLiteral("idVenda")).toString();
        const QVariant menu = a.data.value(QStringLiteral("podeExibirMenu"));
        // A missing or null argument keeps the page's default; only a real value, such as false,
        // replaces it.
        if (menu.isValid() && !menu.isNull()) amb.podeExibirMenu = menu.toBool();
        // Without a router none of the three navigation callbacks is set. With one, they do
        // nothing if it has been destroyed by the time they are called.
        if (inj.isBound<Router>()) {
            std::weak_ptr<Router> router = inj.get<Router>();
            amb.fechar = [router] {
                if (auto r = router.lock()) r->pop();
            };
            amb.voltarBusca = [router] {
                // Matches by prefix, so a route such as /pdv/buscar/123 stops the popping just as
                // /pdv/buscar does.
                if (auto r = router.lock())
                    r->popUntil([](const QString& rota) { return rota.startsWith(QStringLiteral("/pdv/buscar")); });
            };
            // Completes when the configuration screen's push does, so the caller can continue with
            // whatever was changed there.
            amb.abrirNfeConfig = [router]() -> QCoro::Task<void> {
                auto r = router.lock();
                if (!r) co_return;
                auto push = r->push(NfeConfigModule::rota());
                co_await std::move(push);
            };
        }
        auto clientes = seHouverResumo<ClienteService>(inj);
        // Opens the customer form over the given widget, starting from the sale's present customer
        // if there is one. The document number and the address are always required here, and the
        // edit flag goes to the form as its note-data setting.
        amb.formularioCliente = [clientes](QWidget* context, std::optional<VendaClienteDto> inicial,
                                           bool edicao) -> QCoro::Task<std::optional<VendaClienteDto>> {
            PdvClienteDeliveryController::Entrada e;
            e.clientes = clientes;
            e.camposRequeridos = {CampoRequerido::cpfCnpj, CampoRequerido::endereco};
            e.vendaCliente = VendaClienteStoreFactory::fromDto(inicial);
            e.dadosNotaFiscal = edicao;
            auto form = PdvClienteDeliveryWidget::show(context, std::move(e));
            std::shared_ptr<VendaClienteStore> r = co_await std::move(form);
            // A null store means the form ended without a customer and becomes none; otherwise the
            // edited store is converted back to plain data.
            if (!r) co_return std::nullopt;
            co_return r->toDto();
        };
        auto comprovantes = seHouverResumo<IComprovanteService>(inj);
        auto config = seHouverResumo<IConfigComprovantesService>(inj);
        auto supervisor = seHouverResumo<ISolicitarPermissaoAdmin>(inj);
        std::weak_ptr<ISessaoOperador> app = seHouverResumo<ISessaoOperador>(inj);
        // Set only when both receipt services exist, while the supervisor may be null. The company
        // argument is unnamed because reprinting does not use it.
        if (comprovantes && config)
            amb.reimpressao = [comprovantes, config, supervisor, app](QWidget* context, VendaDto venda, DadosEmpresaDto,
                                                                      std::vector<ContaPagarReceberDto> contas,
                                                                      std::optional<NotaFiscalDto> nota) -> QCoro::Task<void> {
                // One object serves twice: it tells the dialog which receipts apply to this sale,
                // and the dialog receives it as its receipt source. Sale, note and accounts are
                // moved into it, so the parameters must not be read afterwards.
                auto reimpressao = std::make_shared<ReimpressaoComprovantes>(comprovantes, config, std::move(venda), std::move(nota),
                                                                             std::move(contas));
                ImpressaoComprovantesDialog::Dependencias deps;
                deps.comprovantes = reimpressao;
                deps.autorizacao = supervisor;
                deps.verificaReimpressaoTicket = [app] {
                    if (auto c = app.lock()) c->verificaReimpressaoTicket();
                };
                auto dialogo = ImpressaoComprovantesDialog::show(context, reimpressao->aplicaveis(true), deps);
                co_await std::move(dialogo);
            };
        // Relies on the binding made by bindResumoVenda. The page receives this pointer by move at
        // the end, so the weak copy has to be taken before that.
        auto controller = inj.get<PdvVendaResumoController>();
        std::weak_ptr<PdvVendaResumoController> resumo = controller;
        // The note steps read the sale from the controller each time they ask, rather than keeping
        // a copy from when the page opened. Once the controller is gone they get an empty sale,
        // and a change of customer is ignored.
        amb.trail = StepNotaFiscalPaginas::trail(
            fontesTrailNotaFiscal(inj),
            [resumo] {
                auto c = resumo.lock();
                return c ? c->venda.peek() : VendaDto();
            },
            [resumo](std::optional<VendaClienteDto> cliente) -> QCoro::Task<void> {
                auto c = resumo.lock();
                if (!c) co_return;
                auto trocando = c->trocarClienteVenda(std::move(cliente));
                co_await std::move(trocando);
            });
        return new PdvVendaResumoPage(std::move(controller), std::move(amb));
    });
}
