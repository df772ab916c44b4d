// The side menu's print of a saved attendance, offline contingency, the receivables settled
// with the sale and the sale screen's customisation, over a real database (and a TCP sink as
// the printer where a receipt is printed).
#include "pdv_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "app_controller.h"
#include "escpos_decoder.h"
#include "modules/administrativo/config_comprovantes/components/switch_linha_widget.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/conta_pagar_receber/dtos/recebimento_pagamento_dto.h"
#include "modules/conta_pagar_receber/stores/recebimento_pagamento_store.h"
#include "modules/pdv/components/customizacao_pdv/customizacao_pdv_controller.h"
#include "modules/pdv/components/customizacao_pdv/customizacao_pdv_page.h"
#include "modules/pdv/components/menu_lateral.h"
#include "modules/pdv/components/pdv_menu_tela.h"
#include "modules/pdv/submodules/venda/stores/venda_delivery_store.h"
#include "modules/produto/pages/numero_form_field.h"
#include "shared/comprovante/comprovante_service.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/form/checkbox_form_field.h"
#include "shared/components/ui_sound.h"
#include "tcp_sink.h"

using namespace pdv_test;
using test_support::TcpSink;

namespace {

// The cash side of the screen: progress messages, errors and the way back, recorded.
class TelaFake : public IPdvCaixaUi {
public:
    // Messages in call order. Neither this list nor destinos is cleared between the steps of a
    // test, so a comparison sees everything since SetUp.
    QStringList progresso;
    QStringList erros;
    std::vector<PdvDestino> destinos;

    QCoro::Task<void> abrirSangriaSuprimento(SangriaSuprimentoType, double) override { co_return; }
    // The message is recorded before the operation starts, so it is there even when the operation
    // fails. The operation is awaited to its end, and an exception from it passes through to the
    // caller.
    QCoro::Task<void> emProgresso(QString mensagem, std::function<QCoro::Task<void>()> operacao) override
    {
        progresso << mensagem;
        auto t = operacao();
        co_await std::move(t);
    }
    // This question and the next three answer no, and the first two do not run the operation
    // handed to them.
    QCoro::Task<bool> confirmarCancelarOperacao(std::function<QCoro::Task<bool>()>) override { co_return false; }
    QCoro::Task<bool> confirmarDescarteSaida(std::function<QCoro::Task<bool>()>) override { co_return false; }
    QCoro::Task<bool> confirmarExclusaoNegociacao(const ExclusaoNegociacaoResumo&) override { co_return false; }
    QCoro::Task<bool> confirmar(QString, QString, QString) override { co_return false; }
    QCoro::Task<void> stepperExclusao(std::vector<std::shared_ptr<StepStore>>) override { co_return; }
    QCoro::Task<void> abrirTotaisCaixa(QString) override { co_return; }
    QCoro::Task<void> mostrarErro(std::exception_ptr erro) override
    {
        // An exception_ptr can only be read by throwing it again, so it is rethrown inside falha,
        // and the text that falha returns is what the tests compare.
        erros << falha([&] { std::rethrow_exception(erro); });
        co_return;
    }
    void voltarPara(PdvDestino d) override { destinos.push_back(d); }
};

// The menu's dialogs and pages, answered from scripts.
class MenuUiFake : public IPdvMenuUi {
public:
    // One string per call, the dialog's name and, where it has one, the argument it got. Comparing
    // the whole list therefore checks which dialogs opened, in what order and with what data.
    QStringList chamadas;
    // Empty stands for a dialog dismissed without a text.
    std::optional<QString> justificativa;
    bool desabilitar = true;
    // Empty stands for the page closed without a choice, which is not the same as a choice of no
    // receivables.
    std::optional<std::vector<RecebimentoPagamentoDto>> recebimentos;
    // Read after naCustomizacao has run, so the hook can decide the answer from what happened on a
    // real page.
    bool customizacaoSalva = false;
    std::function<void()> naCustomizacao;

    // The id and the company name go into the record, so a print of the wrong sale or with the
    // wrong company shows up in the comparison. A missing value leaves a gap in the string instead
    // of throwing.
    QCoro::Task<void> imprimirComprovantes(VendaDto venda, DadosEmpresaDto empresa) override
    {
        chamadas << QStringLiteral("imprimir %1 %2").arg(venda.base.id.value_or(QString()), empresa.nome.value_or(QString()));
        co_return;
    }
    QCoro::Task<void> visualizarConferencia(std::shared_ptr<VendaStore>) override
    {
        chamadas << QStringLiteral("conferencia");
        co_return;
    }
    QCoro::Task<std::optional<QString>> informarJustificativaOffline(QString inicial) override
    {
        chamadas << QStringLiteral("justificativa ") + inicial;
        co_return justificativa;
    }
    QCoro::Task<bool> confirmarDesabilitarOffline() override
    {
        chamadas << QStringLiteral("desabilitar?");
        co_return desabilitar;
    }
    QCoro::Task<std::optional<std::vector<RecebimentoPagamentoDto>>> selecionarRecebimentos(VendaDto venda) override
    {
        chamadas << QStringLiteral("recebimentos ") + venda.idCliente().value_or(QString());
        co_return recebimentos;
    }
    QCoro::Task<bool> abrirCustomizacao() override
    {
        chamadas << QStringLiteral("customizacao");
        // Runs to its end before the answer is given. Whatever the hook does with a page is over
        // when the controller gets the result.
        if (naCustomizacao) naCustomizacao();
        co_return customizacaoSalva;
    }
};

// Ties a real controller and a real AppController to the two fakes above. The controller gets
// plain pointers to the fakes, which are members here and so live longer than the reference
// dropped in TearDown.
class PdvMenuTest : public PdvFixture {
protected:
    void SetUp() override
    {
        // The base comes first: the database, appConfig and the controller used below belong to
        // it.
        PdvFixture::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        // The handler is global to the process. An empty one stands in during the test, and
        // TearDown takes it away again.
        UiSound::setBeepErrorHandler([] {});
        // With SQLite's foreign keys off, a test can write a row without first creating the rows
        // it points to.
        db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        catalogo();
        nfeConfig = std::make_shared<NfeConfigService>();
        app = std::make_shared<AppController>(appConfig);
        novoController();
        controller->setCaixaUi(&tela);
        controller->setMenuUi(&menuUi);
        PdvMenuServicos s;
        // Settings and offline flag are changed in one call, so the global state cannot hold one
        // without the other. The lambda keeps its own shared reference to the AppController.
        s.aplicarContingencia = [a = app](const NfeConfigDto& c, bool offline) {
            a->setNfeConfigDto(c);
            a->setModoOffline(offline);
        };
        // Reads the member at each call rather than copying it now, so the controller's clock is
        // whatever agora holds at that moment.
        s.agora = [this] { return agora; };
        controller->setMenu(std::move(s));
        // rodar runs the task to its end and returns the text of its failure. An empty string
        // means that it ended without one, which is how the tests below use it too.
        ASSERT_EQ(rodar(controller->load(EnumTipoVenda::negociacao, std::nullopt, nullptr, nullptr)), QString());
    }
    void TearDown() override
    {
        // Dialogs left open by a test that stopped early are closed first, and settle lets their
        // pending work finish while the controller and the AppController still exist.
        for (ModalRoute* r : ModalRoute::openRoutes()) r->dismiss();
        settle();
        controller.reset();
        app.reset();
        UiSound::setBeepErrorHandler(nullptr);
        PdvFixture::TearDown();
    }

    // A sale as the screen holds it after a load; `salva` gives it the stored fields.
    VendaStorePtr venda(EnumTipoVenda tipo, bool salva, int itens = 0, bool cancelado = false, int taxas = 0)
    {
        // Builds the sale as a DTO and converts it with the store factory, then makes it the
        // controller's current sale. Each call replaces the sale before it, so anything set on the
        // old one, such as a customer, is gone.
        VendaDto v;
        v.tipoVenda = tipo;
        if (salva) {
            // The fixed id is what the print record shows, as in "imprimir v-9 Padaria Teste".
            v.base.id = QStringLiteral("v-9");
            v.base.dataHoraCriado = QDateTime::currentDateTime();
        }
        for (int n = 0; n < itens; ++n) {
            VendaItemDto i;
            i.idProduto = cafe;
            i.descricao = QStringLiteral("Café Expresso");
            i.unidade = QStringLiteral("UN");
            // 2 units at 3 give 6. There is no discount, so gross, net and operation totals are
            // all 6, and they are set by hand because nothing here calculates them.
            i.valorUnitario = 3;
            i.qtd = 2;
            i.valorTotalBruto = 6;
            i.valorTotalLiquido = 6;
            i.valorTotalOperacao = 6;
            // Applies to every item of the sale, so one item with this flag gives a sale that has
            // a line but no live item.
            i.cancelado = cancelado;
            v.vendaItens.push_back(i);
        }
        for (int n = 0; n < taxas; ++n) {
            VendaTaxaServicoDto t;
            t.nome = QStringLiteral("Serviço");
            t.valor = 10;
            // The fee is marked as selected and is not added to the item totals above.
            t.selecionada = true;
            v.taxasServico.push_back(t);
        }
        if (tipo == EnumTipoVenda::atendimento) {
            VendaAtendimentoDto a;
            a.identificador = QStringLiteral("Mesa 4");
            v.atendimento = a;
        }
        controller->venda = VendaStoreFactory::fromDto(v);
        return controller->venda.peek();
    }

    // The settings row, issuing normally, and the sale screen's copy of it.
    void configNfe(const QString& id = QStringLiteral("n1"))
    {
        // The entry time is left out and so is null, and the issuing type is 1: the row starts
        // outside contingency, yet already has a justification that the dialog can offer.
        db().execute(QStringLiteral("INSERT INTO config_nfe (id_config_nfe, data_hora_criado, senha, certificado_digital_arquivo, id_csc, csc, "
                                    "motivo_cancelamento_nfce, tipo_emissao_nfce, justificativa_contingencia_nfce, serie_nfce, "
                                    "ultimo_numero_nfce, nfc_habilitada, serie_nfe, ultimo_numero_nfe) "
                                    "VALUES (?, '2026-01-01T10:00:00.000', 's', X'0102', 1, 'CSC', 'x', 1, 'Queda de energia no bairro', 7, 0, 1, 1, 0)"),
                     {id});
        // The order matters: the controller reads the row just written, and its copy is then
        // handed to the global state. All three start equal, which the contingency tests rely on.
        controller->carregarNfeConfig();
        app->setNfeConfigDto(controller->nfeConfig.peek());
    }
    // The three columns that entering and leaving contingency may change, taken together as one
    // snapshot.
    struct Contingencia {
        QVariant entrada;
        QString justificativa;
        int tipo = 0;
        // Compares all the fields, so one EXPECT_EQ between two snapshots shows that none of the
        // three columns changed.
        bool operator==(const Contingencia&) const = default;
    };
    Contingencia noBanco()
    {
        // Plain SQL rather than the service, so the check does not depend on the code that wrote
        // the row. A row must exist, since front() is taken without a test: call configNfe first.
        const auto r = db().query(QStringLiteral("SELECT data_hora_entrada_em_contingencia, justificativa_contingencia_nfce, tipo_emissao_nfce FROM config_nfe"));
        return {r.front().value(u"data_hora_entrada_em_contingencia"), r.front().text(u"justificativa_contingencia_nfce"),
                static_cast<int>(r.front().integer(u"tipo_emissao_nfce"))};
    }
    static std::optional<QString> textoEm(const std::optional<NfeConfigDto>& c)
    {
        // Settings that are missing and settings without a justification both give an empty
        // result.
        return c ? c->justificativaContingenciaNfce : std::nullopt;
    }

    void shot(QWidget* w, const QString& nome)
    {
        // Grabs the whole top-level window of the widget. The image goes to the directory named in
        // the environment variable, or to the test's own work directory if that is unset. No check
        // rests on the picture.
        const QString dir = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR");
        w->window()->grab().save((dir.isEmpty() ? workDir() : dir) + QLatin1Char('/') + nome + QStringLiteral(".png"));
    }

    TelaFake tela;
    MenuUiFake menuUi;
    std::shared_ptr<AppController> app;
    // A fixed moment with no seconds or milliseconds, so the entry time can be compared for
    // equality, even after the trip through the database.
    QDateTime agora = QDateTime(QDate(2026, 12, 16), QTime(14, 30));
};

QStringList textosDe(const std::vector<MenuLateralGrupo>& grupos, bool soHabilitados = false)
{
    // Flattens the groups into one list and keeps their order. A chip is added in brackets, as in
    // "Contingência offline [Habilitado]", so a single string comparison covers both the entry and
    // its chip.
    QStringList l;
    for (const auto& g : grupos)
        for (const auto& i : g.itens)
            if (!soHabilitados || i.habilitado) l << i.texto + (i.chip.isEmpty() ? QString() : QStringLiteral(" [") + i.chip + QLatin1Char(']'));
    return l;
}

// The commands offered to the menu in every case. Which of them come out, and which are enabled,
// is left to montarMenuLateral, and that is what the cases check.
const std::vector<MenuLateralComando> kComandosMenu{MenuLateralComando::recebimentos, MenuLateralComando::imprimir,
                                                    MenuLateralComando::visualizarConferencia, MenuLateralComando::configuracoesNfce,
                                                    MenuLateralComando::contingenciaOffline, MenuLateralComando::customizacaoPdv};

}  // namespace

// ---- the entries ----

TEST_F(PdvMenuTest, EntriesByRoleKindOfSaleAndContingency)
{
    configNfe();
    // The two strings are entries joined by a bar, in the order of the menu. The second holds just
    // the enabled ones: an attendance never stored shows five entries but enables three.
    const struct {
        std::optional<EnumFuncaoOperador> funcao;
        EnumTipoVenda tipo;
        bool salva;
        bool offline;
        QString visiveis;
        QString habilitados;
    } casos[] = {
        {EnumFuncaoOperador::caixa, EnumTipoVenda::negociacao, false, false,
         QStringLiteral("Recebimentos|Configurações de nota fiscal|Contingência offline|Customização PDV"),
         QStringLiteral("Recebimentos|Configurações de nota fiscal|Contingência offline|Customização PDV")},
        {std::nullopt, EnumTipoVenda::delivery, false, true,
         QStringLiteral("Configurações de nota fiscal|Contingência offline [Habilitado]|Customização PDV"),
         QStringLiteral("Configurações de nota fiscal|Contingência offline [Habilitado]|Customização PDV")},
        // Never stored: print and conference shown but disabled.
        {EnumFuncaoOperador::admin, EnumTipoVenda::atendimento, false, false,
         QStringLiteral("Imprimir|Visualizar conferência|Configurações de nota fiscal|Contingência offline|Customização PDV"),
         QStringLiteral("Configurações de nota fiscal|Contingência offline|Customização PDV")},
        {EnumFuncaoOperador::caixa, EnumTipoVenda::atendimento, true, true,
         QStringLiteral("Imprimir|Visualizar conferência|Configurações de nota fiscal|Contingência offline [Habilitado]|Customização PDV"),
         QStringLiteral("Imprimir|Visualizar conferência|Configurações de nota fiscal|Contingência offline [Habilitado]|Customização PDV")},
        // An attendant has no fiscal group.
        {EnumFuncaoOperador::atendente, EnumTipoVenda::atendimento, true, true,
         QStringLiteral("Imprimir|Visualizar conferência|Customização PDV"), QStringLiteral("Imprimir|Visualizar conferência|Customização PDV")},
        {EnumFuncaoOperador::atendente, EnumTipoVenda::negociacao, false, false, QStringLiteral("Recebimentos|Customização PDV"),
         QStringLiteral("Recebimentos|Customização PDV")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.visiveis.toStdString());
        // One item is enough here, because the cases vary in kind of sale, storage, role and
        // contingency and not in content.
        venda(c.tipo, c.salva, 1);
        MenuLateralContexto ctx;
        ctx.funcao = c.funcao;
        // The chip follows this flag and not the stored row: configNfe leaves the row issuing
        // normally, and the offline cases still expect "Habilitado".
        ctx.modoOffline = c.offline;
        const auto grupos = montarMenuLateral(*controller, ctx, kComandosMenu);
        // Joined text also pins the order of the entries, which a comparison of sets would miss.
        EXPECT_EQ(textosDe(grupos).join(QLatin1Char('|')), c.visiveis);
        EXPECT_EQ(textosDe(grupos, true).join(QLatin1Char('|')), c.habilitados);
    }
}

// ---- printing a saved attendance ----

TEST_F(PdvMenuTest, PrintingNeedsASavedUnchangedSaleAndForAnAttendanceAnItemOrAFee)
{
    const QString salvar = QStringLiteral("Para imprimir, o atendimento deve estar salvo.");
    const QString vazio = QStringLiteral("Não é possível imprimir um atendimento sem itens ou taxas.");
    // Each refused case breaks one condition and meets the others, so the message tells which
    // check answered. The counter sale without items passes, which shows that the item and fee
    // rule is meant for attendances. A single fee replaces an item, while a cancelled item counts
    // as none.
    const struct {
        const char* caso;
        EnumTipoVenda tipo;
        bool salva;
        int itens;
        bool cancelado;
        int taxas;
        bool alterada;
        bool semEmpresa;
        QString erro;
    } casos[] = {
        {"counter sale, no items", EnumTipoVenda::negociacao, true, 0, false, 0, false, false, {}},
        {"never stored", EnumTipoVenda::atendimento, false, 1, false, 0, false, false, salvar},
        {"changed since loaded", EnumTipoVenda::atendimento, true, 1, false, 0, true, false, salvar},
        {"no items nor fees", EnumTipoVenda::atendimento, true, 0, false, 0, false, false, vazio},
        {"only a cancelled item", EnumTipoVenda::atendimento, true, 1, true, 0, false, false, vazio},
        {"one fee", EnumTipoVenda::atendimento, true, 0, false, 1, false, false, {}},
        {"no company record", EnumTipoVenda::atendimento, true, 1, false, 0, false, true, QStringLiteral("Não foi possível carregar os dados da empresa.")},
    };
    // Kept so that the case without a company can empty the fake and the next pass can put the
    // record back.
    const auto guardada = empresa->empresa;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        tela.erros.clear();
        menuUi.chamadas.clear();
        empresa->empresa = c.semEmpresa ? std::nullopt : guardada;
        VendaStorePtr v = venda(c.tipo, c.salva, c.itens, c.cancelado, c.taxas);
        // A hash that does not match the content makes the sale count as changed since it was
        // loaded, with no need to edit an item.
        if (c.alterada) v->hashVenda = QByteArray("antes");
        // Refusals do not leave the command as exceptions: the task ends normally and the text
        // arrives through mostrarErro. Hence the empty result even in the cases that expect an
        // error.
        ASSERT_EQ(rodar(controller->imprimirOptionMenu()), QString());
        if (c.erro.isEmpty()) {
            EXPECT_TRUE(tela.erros.isEmpty()) << tela.erros.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(menuUi.chamadas, QStringList{QStringLiteral("imprimir v-9 Padaria Teste")});
        } else {
            EXPECT_EQ(tela.erros, QStringList{c.erro});
            // A refusal must come before the print dialog opens, not after it.
            EXPECT_TRUE(menuUi.chamadas.isEmpty());
        }
    }
}

TEST_F(PdvMenuTest, PrintingOnTheScreenPrintsTheConferenceOfTheAttendance)
{
    TcpSink sink;
    auto impressoras = std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>());
    ImpressoraConfigDto r;
    r.impressoraHabilitada = true;
    r.tipoComunicacaoImpressora = EnumPrinterType::network;
    // The port is the one the sink is listening on, so it is written into the address after a
    // colon instead of being a constant.
    r.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(sink.port());
    r.numeroColunas = 32;
    r.tamanhoBobinaImpressora = 58;
    r.configuracao = EnumPrinterMode::desabilitado;
    impressoras->saveOrUpdate(r);
    auto config = std::make_shared<ConfigComprovantesService>();
    // The current settings are read, one field is changed and the whole is saved back, so the
    // other fields keep their values.
    ConfigComprovantesDto cfg = config->getConfig();
    cfg.habilitadoTicket = false;
    config->saveOrUpdate(cfg);
    QWidget pagina;
    pagina.resize(1280, 720);
    pagina.show();
    PdvMenuTela::Ambiente amb;
    amb.comprovantes = std::make_shared<ComprovanteService>(empresa, impressoras, config);
    amb.configComprovantes = config;
    // The constructor registers the object as the controller's menu interface, in place of the
    // fake from SetUp. The next line checks this, because with the fake still there nothing would
    // reach the printer.
    auto* menuTela = new PdvMenuTela(&pagina, controller, std::move(amb));
    ASSERT_EQ(controller->menuUi(), menuTela);
    venda(EnumTipoVenda::atendimento, true, 1);
    // The conference is the one receipt an unfinished attendance has: it prints at once.
    auto imprimindo = startTask(controller->imprimirOptionMenu());
    // The print was started with startTask and not rodar, so that the test can go on while it
    // runs. The bytes are read once the connection has closed and the task is done, when the
    // receipt is complete.
    sink.waitForCloses(1);
    ASSERT_TRUE(waitUntil([&] { return imprimindo->done; }, 5000));
    EXPECT_TRUE(tela.erros.isEmpty()) << tela.erros.join(QLatin1Char('|')).toStdString();
    // Exactly one connection means that one receipt was sent. The assertion also protects the
    // front() below.
    ASSERT_EQ(sink.connections().size(), 1u);
    // The decoder leaves the printed text without the printer commands. The search ignores case
    // and uses the word without an accent, so neither capitals nor the encoding of "Café" can
    // upset it.
    const QString texto = EscPosDecoder::plainText(QByteArray::fromStdString(sink.connections().front()));
    EXPECT_TRUE(texto.contains(QStringLiteral("expresso"), Qt::CaseInsensitive)) << texto.toStdString();
    // The conference dialog over the same sale.
    auto conferindo = startTask(controller->visualizarConferenciaOptionMenu());
    // The command stays pending for as long as its dialog is open, so the test waits for the
    // dialog and not for the task.
    ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }, 5000));
    settle();
    QStringList textos;
    for (QLabel* l : ModalRoute::top()->findChildren<QLabel*>()) textos << l->text();
    EXPECT_TRUE(textos.join(QLatin1Char('|')).contains(QStringLiteral("expresso"), Qt::CaseInsensitive)) << textos.join(QLatin1Char('|')).toStdString();
    shot(&pagina, QStringLiteral("menu_conferencia_1280"));
    // Closing the dialog lets the pending task finish. That has to happen before menuTela is
    // deleted, since the task is running on it.
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return conferindo->done; }));
    // Its destructor takes the registration back. Otherwise the controller would be left with a
    // pointer to a deleted object.
    delete menuTela;
    EXPECT_EQ(controller->menuUi(), nullptr);
}

// ---- offline contingency ----

TEST_F(PdvMenuTest, EnteringAndLeavingContingencyKeepTheRowTheScreenAndTheGlobalStateEqual)
{
    configNfe();
    // Entering: the last justification offered, the entry at local now.
    menuUi.justificativa = QStringLiteral("Sem internet desde as duas da tarde");
    ASSERT_EQ(rodar(controller->contingenciaOfflineOptionMenu()), QString());
    EXPECT_TRUE(tela.erros.isEmpty()) << tela.erros.join(QLatin1Char('|')).toStdString();
    // The text offered is the one from the stored row, which shows that the dialog starts from the
    // last justification and not from a blank field.
    EXPECT_EQ(menuUi.chamadas, QStringList{QStringLiteral("justificativa Queda de energia no bairro")});
    const Contingencia dentro = noBanco();
    // 9 is the issuing type while in contingency, and 1 the one before and after it.
    EXPECT_EQ(dentro.tipo, 9);
    EXPECT_EQ(dentro.justificativa, QStringLiteral("Sem internet desde as duas da tarde"));
    ASSERT_FALSE(dentro.entrada.isNull());
    const auto& tela1 = controller->nfeConfig.peek();
    // Equal to the fixed clock of the fixture, so the entry time comes from the injected agora and
    // not from the system.
    EXPECT_EQ(tela1->dataHoraEntradaEmContingencia, agora);
    EXPECT_TRUE(tela1->emContingencia());
    // The global state must hold the same time, text and flag as the screen and the row. It got
    // them through aplicarContingencia.
    EXPECT_EQ(app->nfeConfigDto()->dataHoraEntradaEmContingencia, agora);
    EXPECT_EQ(textoEm(app->nfeConfigDto()), dentro.justificativa);
    EXPECT_TRUE(app->modoOffline.peek());
    // An open menu shows the chip at once.
    {
        QWidget host;
        host.resize(400, 480);
        host.show();
        MenuLateralContexto ctx;
        // A pointer to the live flag rather than a copy of its value, which is what lets an open
        // menu follow a change.
        ctx.modoOfflineAtual = &app->modoOffline;
        MenuLateralWidget::Acoes acoes;
        // Only this entry is needed, and its action does nothing because it is never clicked.
        acoes[MenuLateralComando::contingenciaOffline] = []() -> QCoro::Task<void> { co_return; };
        auto* menu = new MenuLateralWidget(&host, controller, ctx, std::move(acoes));
        auto espera = startTask(menu->showAndWait());
        settle();
        EXPECT_NE(menu->entrada(MenuLateralComando::contingenciaOffline)->findChild<QLabel*>(QStringLiteral("chipEntrada")), nullptr);
        app->setModoOffline(false);
        settle();
        // The entry is looked up again instead of keeping the first pointer, so the check holds
        // even if the change rebuilt the widget.
        EXPECT_EQ(menu->entrada(MenuLateralComando::contingenciaOffline)->findChild<QLabel*>(QStringLiteral("chipEntrada")), nullptr);
        // Puts back the state that the rest of the test starts from, since the flag was lowered
        // here without leaving contingency.
        app->setModoOffline(true);
        menu->dismiss();
        ASSERT_TRUE(waitUntil([&] { return espera->done; }));
    }
    // The stored row reads back as the screen holds it.
    EXPECT_EQ(NfeConfigService().getFirst()->dataHoraEntradaEmContingencia, agora);

    // Leaving: the question, then normal issuing; the justification stays everywhere.
    menuUi.chamadas.clear();
    // The same command as for entering. Because the settings are now in contingency, it asks
    // whether to disable it and does not ask for a justification.
    ASSERT_EQ(rodar(controller->contingenciaOfflineOptionMenu()), QString());
    EXPECT_EQ(menuUi.chamadas, QStringList{QStringLiteral("desabilitar?")});
    const Contingencia fora = noBanco();
    EXPECT_EQ(fora.tipo, 1);
    // Leaving clears the entry time but keeps the justification, which is offered again at the
    // next entry.
    EXPECT_TRUE(fora.entrada.isNull());
    EXPECT_EQ(fora.justificativa, QStringLiteral("Sem internet desde as duas da tarde"));
    EXPECT_FALSE(controller->nfeConfig.peek()->dataHoraEntradaEmContingencia);
    EXPECT_FALSE(app->modoOffline.peek());
    EXPECT_FALSE(app->nfeConfigDto()->emContingencia());
    EXPECT_EQ(textoEm(app->nfeConfigDto()), fora.justificativa);

    // The next entry starts from it; a dismissed dialog or a refused question changes nothing.
    menuUi.chamadas.clear();
    // An empty answer plays the dismissed dialog. The justification is still offered first, and
    // the snapshot and the flag must then stay as they were.
    menuUi.justificativa.reset();
    ASSERT_EQ(rodar(controller->contingenciaOfflineOptionMenu()), QString());
    EXPECT_EQ(menuUi.chamadas, QStringList{QStringLiteral("justificativa Sem internet desde as duas da tarde")});
    EXPECT_EQ(noBanco(), fora);
    EXPECT_FALSE(app->modoOffline.peek());
}

TEST_F(PdvMenuTest, ContingencyRefusalsAndAFailedWriteChangeNothing)
{
    configNfe();
    menuUi.justificativa = QStringLiteral("Sem internet desde as duas da tarde");
    const Contingencia antes = noBanco();
    // A copy, not a reference to the controller's value, because some cases replace that value and
    // the loop restores it from here.
    const auto telaAntes = controller->nfeConfig.peek();
    struct Caso {
        const char* caso;
        std::function<void()> preparar;
        QString erro;
    };
    // Returns a preparation to be run later, so the state is captured by value. With a state it
    // replaces the one in the company's address; with none it removes the city altogether.
    const auto empresaEm = [this](std::optional<QString> uf) {
        return [this, uf] {
            DadosEmpresaDto d = *EmpresaFake().empresa;
            if (uf) d.endereco.cidade->siglaEstado = *uf;
            else d.endereco.cidade.reset();
            // Set on the controller itself, because the company's data was already taken over by
            // it and this is the copy that the command checks.
            controller->dadosEmpresa = d;
        };
    };
    const QString uf = QStringLiteral("Emissão de NFC-e em contingência offline não permitida para a UF do emitente");
    // The case with the trigger has to stay last: the reset at the end of the loop does not drop
    // the trigger, so any case after it would meet the failing write as well.
    const Caso casos[] = {
        {"state CE", empresaEm(QStringLiteral("CE")), uf},
        {"state ce in lower case", empresaEm(QStringLiteral("ce")), uf},
        {"attendant", [this] { ambiente->atendente = true; }, QStringLiteral("Operação não permitida para o operador atendente.")},
        {"no settings loaded", [this] { controller->nfeConfig = std::nullopt; }, QStringLiteral("Configuração da nota fiscal não encontrada.")},
        // The screen's copy names a row that is gone: nothing may pass for stored.
        {"row gone", [this] {
             // With another id the update finds no row to change. That must be reported as missing
             // settings, and neither the screen nor the global state may move on.
             NfeConfigDto c = *controller->nfeConfig.peek();
             c.base.id = QStringLiteral("outra");
             controller->nfeConfig = c;
         }, QStringLiteral("Configuração da nota fiscal não encontrada.")},
        {"the write fails", [this] {
             // RAISE(ABORT) makes SQLite refuse the update with this text and undo the statement,
             // a write failure that can be repeated at will.
             db().execute(QStringLiteral("CREATE TRIGGER falha_config_nfe BEFORE UPDATE ON config_nfe BEGIN "
                                         "SELECT RAISE(ABORT, 'Disco cheio.'); END"));
         }, QStringLiteral("Disco cheio.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        tela.erros.clear();
        c.preparar();
        // Taken after the preparation, which may itself have replaced or emptied the screen's
        // copy. What counts is that the command changes nothing from here on.
        const auto telaCaso = controller->nfeConfig.peek();
        ASSERT_EQ(rodar(controller->contingenciaOfflineOptionMenu()), QString());
        // A failed write comes with its statement; the trigger's text is in it.
        ASSERT_EQ(tela.erros.size(), 1);
        EXPECT_TRUE(tela.erros.front().contains(c.erro)) << tela.erros.front().toStdString();
        // Row, screen and global state are checked one by one, since a command that updated one of
        // them before failing would leave them apart.
        EXPECT_EQ(noBanco(), antes);
        EXPECT_EQ(controller->nfeConfig.peek().has_value(), telaCaso.has_value());
        if (telaCaso) EXPECT_FALSE(controller->nfeConfig.peek()->dataHoraEntradaEmContingencia);
        EXPECT_FALSE(app->modoOffline.peek());
        EXPECT_FALSE(app->nfeConfigDto()->dataHoraEntradaEmContingencia);
        EXPECT_EQ(textoEm(app->nfeConfigDto()), textoEm(telaAntes));
        // Back to a sound start for the next case.
        ambiente->atendente = false;
        // Together with the lines around it, this undoes what the preparations may have set: the
        // attendant flag, the settings and the company.
        controller->nfeConfig = telaAntes;
        controller->dadosEmpresa = *EmpresaFake().empresa;
    }
    // A company without a city may enter.
    db().execute(QStringLiteral("DROP TRIGGER falha_config_nfe"));
    // The extra pair of parentheses runs the returned preparation at once. The trigger is gone by
    // now and the scripted justification is still in place, so this entry goes through.
    empresaEm(std::nullopt)();
    tela.erros.clear();
    ASSERT_EQ(rodar(controller->contingenciaOfflineOptionMenu()), QString());
    EXPECT_TRUE(tela.erros.isEmpty()) << tela.erros.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(noBanco().tipo, 9);
    EXPECT_TRUE(app->modoOffline.peek());
}

// ---- receivables settled with the sale ----

TEST_F(PdvMenuTest, ReceivablesNeedTheOpenRegisterACounterSaleAndACustomer)
{
    RecebimentoPagamentoDto escolhido;
    escolhido.valor = 50;
    escolhido.contaPagarReceber.base.id = QStringLiteral("conta-1");
    // Acts on the sale that is current when it is called, so it must come after venda(), which
    // would replace a sale that already had its customer.
    const auto comCliente = [this] {
        VendaClienteDto c;
        c.idCliente = QStringLiteral("cli-1");
        c.nomeCliente = QStringLiteral("Maria");
        controller->venda.peek()->setCliente(VendaClienteStoreFactory::fromDto(c));
    };
    // Closed register: refused before anything opens.
    ASSERT_EQ(rodar(controller->recebimentosOptionMenu()), QString());
    EXPECT_EQ(tela.erros, QStringList{QStringLiteral("Não é possível realizar esta operação com o caixa fechado.")});
    // The progress message is expected even on this refusal, though no page of receivables is
    // opened.
    EXPECT_EQ(tela.progresso, QStringList{QStringLiteral("Buscando recebimentos...")});
    // Stays open for the rest of the test, so the refusals below have other causes.
    abrirCaixa();
    // A delivery order.
    tela.erros.clear();
    venda(EnumTipoVenda::delivery, false);
    ASSERT_EQ(rodar(controller->recebimentosOptionMenu()), QString());
    EXPECT_EQ(tela.erros, QStringList{QStringLiteral("Módulo inacessível quando a Negociação for um Delivery.")});
    // No customer and none chosen: silent.
    tela.erros.clear();
    venda(EnumTipoVenda::negociacao, false);
    ASSERT_EQ(rodar(controller->recebimentosOptionMenu()), QString());
    EXPECT_TRUE(tela.erros.isEmpty());
    EXPECT_TRUE(menuUi.chamadas.isEmpty());
    // The page closed without a choice: the sale stays as it was, the menu open.
    comCliente();
    // menuUi.recebimentos is still empty here, so the page opens for the customer and gives
    // nothing back.
    ASSERT_EQ(rodar(controller->recebimentosOptionMenu()), QString());
    EXPECT_EQ(menuUi.chamadas, QStringList{QStringLiteral("recebimentos cli-1")});
    EXPECT_TRUE(controller->venda.peek()->listaRecebimentos().empty());
    EXPECT_TRUE(tela.destinos.empty());
    // A choice: the sale carries it and the operator is back on the sale.
    menuUi.recebimentos = std::vector<RecebimentoPagamentoDto>{escolhido};
    // The same sale and customer as before. Only the scripted answer differs, so the changes below
    // come from the choice.
    ASSERT_EQ(rodar(controller->recebimentosOptionMenu()), QString());
    ASSERT_EQ(controller->venda.peek()->listaRecebimentos().size(), 1u);
    EXPECT_EQ(controller->venda.peek()->listaRecebimentos().front()->toDto().contaPagarReceber.base.id, QStringLiteral("conta-1"));
    // The only return in the whole test: none of the earlier attempts may have added a
    // destination.
    EXPECT_EQ(tela.destinos, std::vector<PdvDestino>{PdvDestino::pdv});
    EXPECT_TRUE(tela.erros.isEmpty()) << tela.erros.join(QLatin1Char('|')).toStdString();
}

// ---- the customisation ----

TEST_F(PdvMenuTest, CustomisationLoadsTheStateDefaultsUntilTheFirstSave)
{
    // Shared with the controllers made below, so changing the string changes the state that the
    // next one sees.
    const auto uf = std::make_shared<QString>(QStringLiteral("RJ"));
    // A new controller for each opening, so that nothing held in memory can pass for something
    // read from the database.
    auto novo = [&] { return std::make_shared<CustomizacaoPdvController>(appConfig, [uf] { return *uf; }); };
    auto c = novo();
    // Loading is already on before load() is called, which lets a page wait for it to go off
    // without missing the start.
    EXPECT_TRUE(c->isLoading.peek());
    ASSERT_EQ(rodar(c->load()), QString());
    EXPECT_FALSE(c->isLoading.peek());
    // Rio de Janeiro asks above R$ 2.000,00.
    EXPECT_TRUE(c->definirLimiteCpf.peek());
    EXPECT_DOUBLE_EQ(c->valorLimiteCpf.peek(), 2000.0);
    EXPECT_TRUE(c->solicitarCpf.peek());
    // No company city: off and 0.
    *uf = QString();
    c = novo();
    ASSERT_EQ(rodar(c->load()), QString());
    EXPECT_FALSE(c->definirLimiteCpf.peek());
    EXPECT_DOUBLE_EQ(c->valorLimiteCpf.peek(), 0.0);
    // After one save, unchanged, the values are the device's own whatever the state.
    *uf = QStringLiteral("RJ");
    // Nothing is edited between load and save, so it is the save itself that turns the state's
    // defaults into stored values.
    c = novo();
    ASSERT_EQ(rodar(c->load()), QString());
    ASSERT_EQ(rodar(c->save()), QString());
    const auto linha = db().query(QStringLiteral("SELECT definir_limite_cpf, valor_limite_cpf FROM app_config")).front();
    EXPECT_EQ(linha.integer(u"definir_limite_cpf"), 1);
    EXPECT_DOUBLE_EQ(linha.value(u"valor_limite_cpf").toDouble(), 2000.0);
    *uf = QStringLiteral("SC");
    // For SC the page tests show a limit that is off and reads 10.000,00. Finding it on at 2000
    // therefore proves that the saved values are used and not the defaults of the state.
    c = novo();
    ASSERT_EQ(rodar(c->load()), QString());
    EXPECT_TRUE(c->definirLimiteCpf.peek());
    EXPECT_DOUBLE_EQ(c->valorLimiteCpf.peek(), 2000.0);
    // Without the record, the load fails with its message.
    db().execute(QStringLiteral("DELETE FROM app_config"));
    c = novo();
    EXPECT_EQ(rodar(c->load()), QStringLiteral("AppConfig não cadastrado."));
    // The flag must go off on failure too, or whoever waits for it would wait forever.
    EXPECT_FALSE(c->isLoading.peek());
}

TEST_F(PdvMenuTest, CustomisationSavedWithTheCheckButtonAppliesAtOnce)
{
    ASSERT_EQ(rodar(controller->filtrarProdutos()), QString());
    // The product must be in the list now, or its absence at the end would prove nothing.
    ASSERT_TRUE(descricoesFiltradas().contains(QStringLiteral("Bolo de fubá")));
    // Four pages in all, two sizes with and without the fiscal group, each with its own screenshot
    // name such as customizacao_pdv_400_fiscal.
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        for (const bool fiscal : {true, false}) {
            SCOPED_TRACE(std::to_string(tamanho.width()) + (fiscal ? " fiscal" : ""));
            QWidget host;
            host.resize(tamanho);
            auto* l = new QVBoxLayout(&host);
            l->setContentsMargins(0, 0, 0, 0);
            CustomizacaoPDVPage::Options o;
            o.notaFiscalHabilitada = fiscal;
            o.baseCentralizadaAtiva = fiscal;
            o.fechar = [](const QVariant&) {};
            auto* page = new CustomizacaoPDVPage(std::make_shared<CustomizacaoPdvController>(appConfig, [] { return QStringLiteral("SC"); }), o);
            l->addWidget(page);
            host.show();
            // The page loads its values asynchronously, so the fields are looked at only after
            // loading has ended.
            ASSERT_TRUE(waitUntil([&] { return !page->controller().isLoading.peek(); }, 5000));
            settle();
            EXPECT_EQ(page->grupoFiscal()->isVisible(), fiscal);
            EXPECT_EQ(page->limite()->text(), QStringLiteral("10.000,00"));
            // Asking for the CPF is on by default, the limit off: the field waits for the box.
            EXPECT_TRUE(page->definirLimite()->isEnabled());
            EXPECT_FALSE(page->limite()->edit()->isEnabled());
            shot(&host, QStringLiteral("customizacao_pdv_%1%2").arg(tamanho.width()).arg(fiscal ? QStringLiteral("_fiscal") : QString()));
        }
    }
    // The sale screen's command over the real page: only products with stock, and the stock shown.
    QWidget host;
    host.resize(400, 480);
    auto* l = new QVBoxLayout(&host);
    l->setContentsMargins(0, 0, 0, 0);
    host.show();
    QVariant resultado;
    bool fechou = false;
    menuUi.customizacaoSalva = false;
    // Called from abrirCustomizacao, so the whole life of the page takes place inside the
    // controller's command. An ASSERT that fails in here leaves the hook alone: customizacaoSalva
    // stays false and the command goes on as if nothing had been saved.
    menuUi.naCustomizacao = [&] {
        CustomizacaoPDVPage::Options o;
        o.notaFiscalHabilitada = true;
        o.fechar = [&](const QVariant& r) {
            resultado = r;
            fechou = true;
        };
        auto* page = new CustomizacaoPDVPage(std::make_shared<CustomizacaoPdvController>(appConfig, [] { return QStringLiteral("SC"); }), o);
        l->addWidget(page);
        ASSERT_TRUE(waitUntil([&] { return !page->controller().isLoading.peek(); }, 5000));
        page->apenasComEstoque()->check()->click();
        page->exibirEstoque()->check()->click();
        // The box comes before the typing, because the limit field is disabled until it is ticked.
        page->definirLimite()->checkBox()->click();
        ASSERT_TRUE(page->limite()->edit()->isEnabled());
        page->limite()->edit()->setFocus();
        // The selection makes the typed digits replace the loaded value. The field takes the last
        // two digits as cents, so 150000 becomes 1.500,00.
        page->limite()->edit()->selectAll();
        QTest::keyClicks(page->limite()->edit(), QStringLiteral("150000"));
        EXPECT_EQ(page->limite()->text(), QStringLiteral("1.500,00"));
        page->salvarButton()->click();
        ASSERT_TRUE(waitUntil([&] { return fechou; }, 5000));
        // A save closes the page with a valid result and other ways out with an invalid one, so
        // its validity answers whether something was saved.
        menuUi.customizacaoSalva = resultado.isValid();
        // Deleted before the hook returns, while host and the variables captured by reference
        // still exist.
        delete page;
    };
    ASSERT_EQ(rodar(controller->customizacaoPDVOptionMenu()), QString());
    EXPECT_TRUE(tela.erros.isEmpty()) << tela.erros.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(resultado.canConvert<AppConfigDto>());
    EXPECT_TRUE(resultado.value<AppConfigDto>().apenasProdutosComEstoque);
    // The controller's own fields have changed and the product list was filtered again, though the
    // test did not call load or filtrarProdutos after saving.
    EXPECT_TRUE(controller->apenasProdutosComEstoque);
    EXPECT_TRUE(controller->exibirEstoque);
    EXPECT_TRUE(controller->definirLimiteCpf);
    EXPECT_DOUBLE_EQ(controller->valorLimiteCpf, 1500.0);
    EXPECT_FALSE(descricoesFiltradas().contains(QStringLiteral("Bolo de fubá")));
    EXPECT_TRUE(descricoesFiltradas().contains(QStringLiteral("Café Expresso")));
}

TEST_F(PdvMenuTest, CustomisationLimitFieldRefusesWhatCannotBeStored)
{
    QWidget host;
    host.resize(1280, 720);
    auto* l = new QVBoxLayout(&host);
    CustomizacaoPDVPage::Options o;
    o.notaFiscalHabilitada = true;
    bool fechou = false;
    o.fechar = [&](const QVariant&) { fechou = true; };
    auto* page = new CustomizacaoPDVPage(std::make_shared<CustomizacaoPdvController>(appConfig, [] { return QStringLiteral("SC"); }), o);
    l->addWidget(page);
    host.show();
    ASSERT_TRUE(waitUntil([&] { return !page->controller().isLoading.peek(); }, 5000));
    const struct {
        QString texto;
        std::optional<QString> erro;
    } casos[] = {
        {QString(), QStringLiteral("Campo obrigatório")},
        {QStringLiteral("12,3,4"), QStringLiteral("Formato inválido")},
        {QStringLiteral("1.000.000.000.000,00"), QStringLiteral("O valor máximo é 999.999.999.999")},
        {QStringLiteral("999.999.999.999,00"), std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        // Sets the text as it stands, without the formatting that typing goes through, so a
        // malformed text such as 12,3,4 can reach the validation.
        page->limite()->setTextoSemEditar(c.texto);
        EXPECT_EQ(page->limite()->validate(), !c.erro);
        // Also checks that a valid text clears the message of the case before it.
        EXPECT_EQ(page->limite()->errorText(), c.erro);
    }
    // An invalid field keeps the page open and stores nothing.
    page->limite()->setTextoSemEditar(QString());
    // The limit box is off at this point, so an empty limit stops the save even while the limit is
    // not in use.
    page->salvarButton()->click();
    settle();
    EXPECT_FALSE(fechou);
    shot(&host, QStringLiteral("customizacao_pdv_limite_invalido_1280"));
    // By keyboard: Space on the box turns the limit on, Return in the field saves.
    page->definirLimite()->checkBox()->setFocus();
    QTest::keyClick(page->definirLimite()->checkBox(), Qt::Key_Space);
    ASSERT_TRUE(page->limite()->edit()->isEnabled());
    page->limite()->edit()->setFocus();
    // The field was left empty above, so nothing has to be selected first. 25000 reads as 250,00
    // and is stored as 250.0.
    QTest::keyClicks(page->limite()->edit(), QStringLiteral("25000"));
    QTest::keyClick(page->limite()->edit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return fechou; }, 5000));
    EXPECT_EQ(appConfig->getFirst()->definirLimiteCpf, std::optional<bool>(true));
    EXPECT_EQ(appConfig->getFirst()->valorLimiteCpf, std::optional<double>(250.0));
}

TEST_F(PdvMenuTest, LeavingTheCustomisationWithChangesAsksAndAppliesOnlyAtTheNextOpening)
{
    // The saving case comes last because it stores the stock option as on. After it, the same
    // click would switch the option off instead of on.
    const struct {
        QString botao;
        bool salvo;
    } casos[] = {{QStringLiteral("Cancelar"), false}, {QStringLiteral("Descartar"), false}, {QStringLiteral("Salvar"), true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.botao.toStdString());
        QWidget host;
        host.resize(400, 480);
        auto* l = new QVBoxLayout(&host);
        CustomizacaoPDVPage::Options o;
        int fechamentos = 0;
        // Starts as a valid value, so an invalid one later shows that fechar was really called
        // with an empty result.
        QVariant resultado = QStringLiteral("nada");
        o.fechar = [&](const QVariant& r) {
            ++fechamentos;
            resultado = r;
        };
        auto* page = new CustomizacaoPDVPage(std::make_shared<CustomizacaoPdvController>(appConfig, [] { return QStringLiteral("SC"); }), o);
        l->addWidget(page);
        host.show();
        ASSERT_TRUE(waitUntil([&] { return !page->controller().isLoading.peek(); }, 5000));
        // Unchanged: it just closes.
        EXPECT_TRUE(page->podeSair());
        page->exibirEstoque()->check()->click();
        // podeSair does more than answer: with changes pending it returns false and opens the
        // question, which is then waited for.
        EXPECT_FALSE(page->podeSair());
        ASSERT_TRUE(waitUntil([] { return ModalRoute::top() != nullptr; }, 5000));
        settle();
        if (c.botao == QStringLiteral("Salvar")) shot(&host, QStringLiteral("customizacao_pdv_sair_400"));
        QPushButton* botao = nullptr;
        for (QPushButton* b : ModalRoute::top()->findChildren<QPushButton*>())
            if (b->text() == c.botao) botao = b;
        // Without this check a button with another text would end in a call on a null pointer.
        ASSERT_NE(botao, nullptr);
        botao->click();
        ASSERT_TRUE(waitUntil([] { return ModalRoute::top() == nullptr; }, 5000));
        settle();
        // Cancelling keeps the page open, so fechar is not called. Discarding and saving each
        // close it once.
        EXPECT_EQ(fechamentos, c.botao == QStringLiteral("Cancelar") ? 0 : 1);
        // Even after Salvar the page closes without a result, so the sale screen is not told to
        // apply anything now.
        if (fechamentos) EXPECT_FALSE(resultado.isValid());
        EXPECT_EQ(appConfig->getFirst()->exibirEstoque, c.salvo);
        delete page;
    }
    // Closing without a result reloads nothing on the sale screen.
    menuUi.customizacaoSalva = false;
    // The last case left the stock option stored as on, yet the controller still has it off: with
    // a negative answer the stored settings are not read again.
    ASSERT_EQ(rodar(controller->customizacaoPDVOptionMenu()), QString());
    EXPECT_FALSE(controller->exibirEstoque);
}

// ---- the menu on screen ----

TEST_F(PdvMenuTest, MenuOnScreenForTheCounterAnAttendanceAndContingency)
{
    configNfe();
    abrirCaixa();
    QWidget host;
    host.setProperty("page", true);
    // A plain QWidget paints the background from a style sheet only with this attribute, which
    // matters for the screenshots.
    host.setAttribute(Qt::WA_StyledBackground);
    host.show();
    const struct {
        const char* nome;
        EnumFuncaoOperador funcao;
        EnumTipoVenda tipo;
        bool offline;
    } casos[] = {
        {"caixa", EnumFuncaoOperador::caixa, EnumTipoVenda::negociacao, false},
        {"atendimento", EnumFuncaoOperador::atendente, EnumTipoVenda::atendimento, false},
        {"contingencia", EnumFuncaoOperador::admin, EnumTipoVenda::negociacao, true},
    };
    for (const QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
        host.resize(tamanho);
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + " " + std::to_string(tamanho.width()));
            venda(c.tipo, true, 1);
            MenuLateralContexto ctx;
            ctx.funcao = c.funcao;
            ctx.modoOffline = c.offline;
            MenuLateralWidget::Acoes acoes;
            // The actions do nothing. They are there so that the menu has a command behind each
            // entry, the three added below included.
            for (MenuLateralComando k : kComandosMenu) acoes[k] = []() -> QCoro::Task<void> { co_return; };
            for (MenuLateralComando k : {MenuLateralComando::cliente, MenuLateralComando::sangria, MenuLateralComando::sair})
                acoes[k] = []() -> QCoro::Task<void> { co_return; };
            auto* menu = new MenuLateralWidget(&host, controller, ctx, std::move(acoes));
            auto espera = startTask(menu->showAndWait());
            settle();
            // Null when the menu has no such entry, so the comparisons with nullptr check whether
            // the entry is there.
            QWidget* offline = menu->entrada(MenuLateralComando::contingenciaOffline);
            EXPECT_EQ(offline != nullptr, c.funcao != EnumFuncaoOperador::atendente);
            if (offline) {
                QLabel* chip = offline->findChild<QLabel*>(QStringLiteral("chipEntrada"));
                EXPECT_EQ(chip != nullptr, c.offline);
                if (chip) EXPECT_EQ(chip->text(), QStringLiteral("Habilitado"));
            }
            EXPECT_EQ(menu->entrada(MenuLateralComando::imprimir) != nullptr, c.tipo == EnumTipoVenda::atendimento);
            EXPECT_EQ(menu->entrada(MenuLateralComando::recebimentos) != nullptr, c.tipo == EnumTipoVenda::negociacao);
            shot(&host, QStringLiteral("menu_lateral_%1_%2").arg(QString::fromLatin1(c.nome)).arg(tamanho.width()));
            // Ends showAndWait. The wait for it keeps one menu from overlapping the next on the
            // shared host.
            menu->dismiss();
            ASSERT_TRUE(waitUntil([&] { return espera->done; }));
        }
    }
}
