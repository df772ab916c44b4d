#include <gtest/gtest.h>

#include <set>
#include <typeinfo>

#include <QElapsedTimer>
#include <QTcpServer>

#include "modules/integracoes/delivery/services/aviso_sonoro_controller.h"
#include "modules/integracoes/delivery/services/delivery_notification_service.h"
#include "modules/administrativo/base_centralizada/services/estado_base_centralizada_app.h"
#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/integracoes/delivery/services/entrada_pedido_delivery.h"
#include "modules/integracoes/delivery/submodules/catalogo_online/poller_catalogo_online.h"
#include "app_module.h"
#include "db_test.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_repository_local.h"
#include "modules/nota_fiscal/conectividade_por_par.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "modules/pdv/pages/pdv_listagem/pdv_venda_resumo/pdv_venda_resumo_controller.h"
#include "modules/pdv/services/reimpressao_comprovantes.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "root_view.h"
#include "test_pki.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/comprovante/i_comprovante_service.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/ui_sound.h"

// The check builds every binding of a started module, which the injector keeps to itself: the
// scope's entries and the injector's own way of building one are read through explicit
// instantiation (the language's one door past access, meant for such tools).
namespace composicao_acesso {
struct Entradas {};
struct Criar {};
template <typename Tag, auto Membro>
struct Abrir {
    friend constexpr auto membro(Tag) { return Membro; }
};
constexpr auto membro(Entradas);
constexpr auto membro(Criar);
template struct Abrir<Entradas, &BindingScope::entries_>;
template struct Abrir<Criar, &Injector::create>;
}  // namespace composicao_acesso

namespace {

// Builds each binding of the scope on top of the injector as a request would; gives the failures.
QStringList construirTodas(Injector& injector, BindingScope& scope)
{
    using namespace composicao_acesso;
    QStringList falhas;
    auto& entradas = scope.*membro(Entradas{});
    const size_t indice = injector.scopeCount() - 1;
    for (auto& e : entradas) {
        if (e.created) continue;
        try {
            (injector.*membro(Criar{}))(indice, e);
        } catch (const std::exception& ex) {
            const auto* a = dynamic_cast<const AppException*>(&ex);
            falhas << QString::fromStdString(e.typeName) + QStringLiteral(": ") + (a ? a->message() : QString::fromUtf8(ex.what()));
        }
    }
    return falhas;
}

// The texts of the stand-ins that answer in place of a feature left unwired.
bool textoDeSubstituto(const QString& texto)
{
    return texto.contains(QStringLiteral("ainda não está disponível")) || texto.contains(QStringLiteral("indisponível"));
}

QString mensagem(const std::exception& e)
{
    if (const auto* a = dynamic_cast<const AppException*>(&e)) return a->message();
    return QString::fromUtf8(e.what());
}

QString juntar(const QString& prefixo, const QString& rota)
{
    QString r = rota;
    if (!r.startsWith(QLatin1Char('/'))) r.prepend(QLatin1Char('/'));
    QString p = prefixo;
    if (p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p + r;
}

// The application as it really runs, over a real database, with the company, its NF-e settings
// and a sale with an authorised NFC-e.
class ComposicaoTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        db().execute(QStringLiteral("INSERT OR IGNORE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('sp', 3550308, 'São Paulo', 'SP')"));
        DadosEmpresaDto e;
        e.razaoSocial = QStringLiteral("EMPRESA TESTE LTDA");
        e.nome = QStringLiteral("Loja Teste");
        e.cpfCnpj = QStringLiteral("11.222.333/0001-81");
        e.inscricaoEstadual = QStringLiteral("110.042.490.114");
        e.endereco.logradouro = QStringLiteral("Rua das Flores");
        e.endereco.numero = QStringLiteral("100");
        e.endereco.bairro = QStringLiteral("Centro");
        e.endereco.cep = QStringLiteral("01001-000");
        e.endereco.cidade = CidadeDto{.base = {.id = QStringLiteral("sp")}, .codigoCidade = 3550308,
                                      .descricao = QStringLiteral("São Paulo"), .siglaEstado = QStringLiteral("SP")};
        DadosEmpresaService().saveOrUpdate(e);
        NfeConfigDto c;
        CertificadoDigitalDto cert;
        cert.senha = QStringLiteral("1234");
        cert.vencimento = QDateTime::currentDateTime().addYears(1);
        cert.sujeito = QStringLiteral("EMPRESA TESTE LTDA:11222333000181");
        cert.certificadoDigitalArquivo = QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), {}));
        c.certificadoDigital = cert;
        c.versaoQrCode = EnumVersaoQrCode::versao2;
        c.idCsc = 1;
        c.csc = QStringLiteral("CSCTESTE0123456789");
        c.nfcHabilitada = true;
        c.ambiente = EnumAmbiente::homologacao;
        c.serieNfce = 1;
        c.serieNfe = 1;
        c.ultimoNumeroNfce = 0;
        c.ultimoNumeroNfe = 0;
        NfeConfigRepositoryLocal().save(c);
    }
    void TearDown() override
    {
        for (auto it = escopos_.rbegin(); it != escopos_.rend(); ++it) view.injector.popScope(**it);
        escopos_.clear();
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    void iniciar()
    {
        view.start(std::make_shared<AppModule>());
        waitUntil([] { return ModalRoute::top() != nullptr; }, 1000);
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
    }
    // The module the root's route table mounts at `caminho`, started over the running root.
    BindingScope& entrar(const QString& caminho)
    {
        for (const ModuleRoute& r : AppModule().routes())
            if (r.path == caminho && r.module) {
                modulos_.push_back(r.module());
                BindingScope& scope = modulos_.back()->start(view.injector, caminho.toStdString());
                escopos_.push_back(&scope);
                return scope;
            }
        throw std::runtime_error("rota sem módulo");
    }
    NotaFiscalDto notaAutorizada(EnumSituacaoNotaFiscal situacao = EnumSituacaoNotaFiscal::autorizada)
    {
        NotaFiscalDto n;
        n.modelo = EnumModelo::NFCe;
        n.serie = 1;
        n.numero = 1;
        n.chaveAcesso = QStringLiteral("35261211222333000181650010000000011000000010");
        n.dataHoraEmissao = QDateTime::currentDateTime();
        n.valorTotal = 10;
        n.situacao = situacao;
        n.autorizacao.protocolo = 135260000000001;
        return NotaFiscalService().saveOrUpdateNotaFiscal(n);
    }

    // Every module of the route table started, every binding built and every page made and
    // dropped; gives what could not be built, by path.
    void percorrer(const std::vector<ModuleRoute>& rotas, const QString& prefixo, std::set<std::string>& caminho, QStringList& falhas)
    {
        for (const ModuleRoute& r : rotas) {
            const QString onde = juntar(prefixo, r.path);
            if (r.module) {
                std::shared_ptr<Module> m = r.module();
                const Module& modulo = *m;
                const std::string tipo = typeid(modulo).name();
                if (caminho.count(tipo)) continue;
                BindingScope* scope = nullptr;
                try {
                    scope = &m->start(view.injector, onde.toStdString());
                } catch (const std::exception& e) {
                    falhas << onde + QStringLiteral(": ") + mensagem(e);
                    continue;
                }
                for (const QString& f : construirTodas(view.injector, *scope)) falhas << onde + QStringLiteral(" ") + f;
                caminho.insert(tipo);
                percorrer(m->routes(), onde, caminho, falhas);
                caminho.erase(tipo);
                view.injector.popScope(*scope);
            }
        }
    }

    RootView view;

private:
    std::vector<std::shared_ptr<Module>> modulos_;
    std::vector<BindingScope*> escopos_;
};

}  // namespace

TEST_F(ComposicaoTest, EveryBindingOfEveryModuleOfTheRouteTableBuilds)
{
    iniciar();
    QStringList falhas;
    std::set<std::string> caminho;
    percorrer(AppModule().routes(), QString(), caminho, falhas);
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join(QLatin1Char('\n')).toStdString();
}

// What the counter reaches for a sale with an NFC-e: the cancellation with the sale, the reprint of
// its DANFE and the summary's entry; none may answer with a stand-in.
TEST_F(ComposicaoTest, TheFiscalRoadOfASaleReachesNoStandIn)
{
    iniciar();
    BindingScope& pdv = entrar(QStringLiteral("/pdv"));
    (void)pdv;

    // Deleting a sale whose NFC-e is already cancelled at the authority: the sale goes, the note
    // service answers (no exchange is needed for a cancelled note).
    const NotaFiscalDto cancelada = notaAutorizada(EnumSituacaoNotaFiscal::cancelada);
    auto vendas = std::dynamic_pointer_cast<VendaService>(view.injector.get<IVendaService>());
    ASSERT_TRUE(vendas);
    db().execute(QStringLiteral("INSERT INTO venda (id_venda, codigo_venda, codigo_dispositivo, id_dispositivo, valor_total_bruto_itens, "
                                "valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, "
                                "desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
                                "valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco, tipo_venda, id_nota_fiscal) "
                                "VALUES ('venda-nfce', 1, 1, ?, 10, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 0, 1, ?)"),
                 {BaseCentralizadaContext::idDispositivo(), *cancelada.base.id});
    std::optional<VendaDto> lida = VendaRepositoryLocal().getById(QStringLiteral("venda-nfce"));
    ASSERT_TRUE(lida);
    VendaDto v = *lida;
    ASSERT_EQ(v.idNotaFiscal, cancelada.base.id);
    try {
        vendas->cancelar(v);
    } catch (const std::exception& e) {
        ADD_FAILURE() << mensagem(e).toStdString();
    }
    EXPECT_FALSE(VendaRepositoryLocal().getById(*v.base.id).has_value());

    // The summary offers the NFC-e's cancellation while its note is authorised.
    auto resumo = view.injector.get<PdvVendaResumoController>();
    NotaFiscalDto autorizada = cancelada;
    autorizada.situacao = EnumSituacaoNotaFiscal::autorizada;
    VendaDto outra;
    outra.base.id = QStringLiteral("outra");
    outra.idNotaFiscal = autorizada.base.id;
    resumo->venda = outra;
    resumo->notaFiscal = autorizada;
    bool oferece = false;
    for (const ItemMenuResumoVenda& i : resumo->itensMenu())
        if (i.acao == ItemMenuResumoVenda::Acao::cancelarNFCe) oferece = i.visivel && i.habilitado && i.label == QStringLiteral("Cancelar NFC-e");
    EXPECT_TRUE(oferece);

    // The reprint of the NFC-e goes to the receipt service: no stand-in answers (the note here has
    // no readable batch, which that service says in its own words).
    ReimpressaoComprovantes reimpressao(view.injector.get<IComprovanteService>(), view.injector.get<IConfigComprovantesService>(), outra,
                                        autorizada, {});
    auto impressao = startTask(reimpressao.imprimir(EnumTipoComprovante::nfce));
    ASSERT_TRUE(waitUntil([&] { return impressao->done; }, 5000));
    QString erro;
    try {
        if (impressao->error) std::rethrow_exception(impressao->error);
    } catch (const std::exception& e) {
        erro = mensagem(e);
    }
    EXPECT_FALSE(textoDeSubstituto(erro)) << erro.toStdString();
}

// The authority's own host decides whether a note can be sent: a shop whose network reaches it
// sends, whatever the public names resolve to.
TEST_F(ComposicaoTest, SendingChecksTheAuthorityThatTheCallNeeds)
{
    QTcpServer autoridade;
    ASSERT_TRUE(autoridade.listen(QHostAddress::LocalHost));
    NFeWebServiceConfigurationRepositoryLocal linhas;
    int apontadas = 0;
    for (NFeWebServiceConfigurationDto r : linhas.getAll())
        if (r.uf == u"SP" && r.ambiente == EnumAmbiente::homologacao) {
            const QString url = QStringLiteral("https://127.0.0.1:%1/ws").arg(autoridade.serverPort());
            r.enderecoNfeAutorizacao = url;
            r.enderecoNfeRecepcaoEvento = url;
            r.enderecoNfeConsulta = url;
            linhas.update(r);
            ++apontadas;
        }
    ASSERT_GT(apontadas, 0);
    // No public-name lookup is made while the authority's host is known.
    int semPar = 0;
    struct Contador : IConectividade {
        int* n;
        explicit Contador(int* n) : n(n) {}
        bool isOnline() override
        {
            ++*n;
            return false;
        }
    };
    QElapsedTimer relogio;
    relogio.start();
    auto padrao = ConectividadePorPar::autoridadeDaInstalacao();
    EXPECT_TRUE(padrao->isOnline());
    EXPECT_LT(relogio.elapsed(), 3000);

    // The same peers through a check whose fallback counts: never reached while a peer is known.
    ConectividadePorPar comPar([] { return QList<QUrl>{QUrl(QStringLiteral("https://127.0.0.1:1/ws"))}; }, std::chrono::milliseconds(1500),
                               std::make_shared<Contador>(&semPar));
    EXPECT_TRUE(comPar.isOnline());  // refused: the network reached the machine, the call says why it failed
    EXPECT_EQ(semPar, 0);
    ConectividadePorPar semNome([] { return QList<QUrl>{QUrl(QStringLiteral("https://sefaz.invalid/ws"))}; }, std::chrono::milliseconds(1500),
                                std::make_shared<Contador>(&semPar));
    relogio.restart();
    EXPECT_FALSE(semNome.isOnline());
    EXPECT_LT(relogio.elapsed(), 2500);
    EXPECT_EQ(semPar, 0);
    ConectividadePorPar nenhum([] { return QList<QUrl>{}; }, std::chrono::milliseconds(1500), std::make_shared<Contador>(&semPar));
    EXPECT_FALSE(nenhum.isOnline());
    EXPECT_EQ(semPar, 1);

    // The notes service the sale uses passes its check against that host.
    NotaFiscalDto n;
    n.modelo = EnumModelo::NFCe;
    n.situacao = EnumSituacaoNotaFiscal::naoEnviada;
    QString erro;
    try {
        NotaFiscalService().validarEmissao(n);
    } catch (const std::exception& e) {
        erro = mensagem(e);
    }
    EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
}

// The online catalogue's settings, poller and order intake come from the root; the sale
// service's cancel of a catalogue order reaches the catalogue service, not a stand-in.
TEST_F(ComposicaoTest, TheOnlineCatalogueIsWiredFromTheRoot)
{
    iniciar();
    EXPECT_TRUE(view.injector.get<IConfiguracaoCatalogoService>());
    EXPECT_TRUE(view.injector.get<IEntradaPedidoDelivery>());
    EXPECT_FALSE(view.injector.get<IPollerCatalogoOnline>()->running());
    // Turning synchronisation off from its page stops this very poller.
    view.injector.get<IPollerCatalogoOnline>()->start();
    view.injector.get<EstadoBaseCentralizadaApp>()->pararPollingCatalogo();
    EXPECT_FALSE(view.injector.get<IPollerCatalogoOnline>()->running());
    BindingScope& pdv = entrar(QStringLiteral("/pdv"));
    (void)pdv;
    qputenv("CATALOGO_ONLINE_API_URL", "http://127.0.0.1:9/");
    VendaDto v;
    v.delivery = VendaDelivery{};
    v.delivery->idCatalogoOnline = QStringLiteral("5");
    QString erro;
    try {
        view.injector.get<IVendaService>()->cancelarPedidoCatalogoOnline(v);
    } catch (const std::exception& e) {
        erro = mensagem(e);
    }
    qunsetenv("CATALOGO_ONLINE_API_URL");
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_FALSE(textoDeSubstituto(erro)) << erro.toStdString();
}

// The new-order sound and notice reach the order imports and the desk from the root: one sound
// controller behind both of its faces.
TEST_F(ComposicaoTest, TheNewOrderSoundAndNoticeAreBoundByTheRoot)
{
    iniciar();
    auto som = view.injector.get<AvisoSonoroController>();
    ASSERT_TRUE(som);
    EXPECT_EQ(dynamic_cast<AvisoSonoroController*>(view.injector.get<IAvisoSonoro>().get()), som.get());
    EXPECT_EQ(dynamic_cast<AvisoSonoroController*>(view.injector.get<IAvisoSonoroDelivery>().get()), som.get());
    EXPECT_TRUE(dynamic_cast<DeliveryNotificationService*>(view.injector.get<INotificacaoNovosPedidos>().get()));
}
