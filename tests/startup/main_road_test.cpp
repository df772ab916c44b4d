/*
 * Plays a whole first working day through the GUI and checks each result in three places: the
 * widgets on screen, the database rows and the raw bytes sent to a fake network printer. The
 * fixture owns the running view and the TCP sink, and the single test walks through company,
 * product, sale and closing in that order. Each stage feeds the next: the product's barcode is
 * what gets scanned, and its price decides the change, the receipt and the closing totals. Screens
 * change asynchronously, so nearly every action is followed by a wait on a visible state before
 * the next one. The printer checks go by the order of connections, so an extra or missing print
 * job early on shifts the later indexes.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include "app_module.h"
#include "db_test.h"
#include "escpos_decoder.h"
#include "modules/administrativo/dados_empresa/dados_empresa_page.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/cidade/cidade_store.h"
#include "modules/cidade/endereco/endereco_widget.h"
#include "modules/pdv/components/abertura_caixa_dialog.h"
#include "modules/pdv/components/menu_lateral.h"
#include "modules/pdv/pagamento/pdv_pagamento_page.h"
#include "modules/pdv/pages/pdv_page.h"
#include "modules/pdv/pdv_controller.h"
#include "modules/pdv/submodules/fechamento_caixa/pages/fechamento_caixa_page.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "modules/produto/pages/catalogo_pages.h"
#include "modules/produto/pages/produto_cadastro_page.h"
#include "road_test_helpers.h"
#include "root_view.h"
#include "shared/components/app_theme.h"
#include "shared/components/dialogs/modal_route.h"
#include "shared/components/dialogs/stepper_loading/stepper_loading_dialog.h"
#include "shared/components/form/cep_form_field_widget.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/ui_sound.h"
#include "shared/utils/perform_action.h"
#include "tcp_sink.h"
#include "utilvano/extensions/double_extension.h"

namespace {

// A bare install driven through the real root view, from the welcome screen to the closed register.
class MainRoadTest : public DbTest {
protected:
    // The base setup goes first because the INSERT below runs through db(). The city must be in
    // the table before the company form is saved, since the address typed there refers to it by
    // the id 'floripa'.
    void SetUp() override
    {
        DbTest::SetUp();
        AppTheme::apply(CustomizacaoApp::padrao());
        UiSound::setBeepErrorHandler([] {});
        db().execute(QStringLiteral("INSERT INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('floripa', 4205407, 'Florianópolis', 'SC')"));
    }
    void TearDown() override
    {
        // Fixture members are destroyed only after TearDown returns, so the view is stopped by
        // hand here, while the database is still up. Leaving it to the destructor would let it run
        // past DbTest::TearDown.
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        DbTest::TearDown();
    }
    Router& router() { return view.router(); }
    // Gives null when the current page is of another type, so the same call serves as a wait
    // condition and as a getter. The pointer belongs to the router's page and should be fetched
    // again after navigation.
    template <typename P>
    P* pagina() { return dynamic_cast<P*>(router().currentPage()); }
    void shot(const QString& nome)
    {
        settle();
        view.shot(nome, QStringLiteral("/tmp"));
    }
    static void limparEDigitar(QLineEdit* e, const QString& texto) { road::limparEDigitar(e, texto); }
    QLineEdit* campo(const QString& nome) { return road::campo(router().currentPage(), nome); }
    static QWidget* foco() { return road::foco(); }
    static void tecla(QWidget* alvo, int k, const QString& texto = {}) { road::tecla(alvo, k, texto); }
    static QStringList textos(QWidget* raiz) { return road::textos(raiz); }
    static QString money(double v) { return DoubleExtension::money(v); }

    RootView view;
    // Collects what the configured printer would receive. Being declared after view, it is
    // destroyed before it, by which time TearDown has already stopped the view.
    test_support::TcpSink sink;
};

}  // namespace

TEST_F(MainRoadTest, CompanyProductSaleInCashAndTheClosingOfTheRegister)
{
    view.start(std::make_shared<AppModule>());
    ASSERT_EQ(router().currentPath(), QStringLiteral("/apresentacao_aplicativo/"));

    // The company, from the welcome screen.
    auto* cadastrar = findIn<QWidget>(router().currentPage(), QStringLiteral("Btn cadastrar empresa"));
    ASSERT_TRUE(cadastrar);
    QTest::mouseClick(cadastrar, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pagina<DadosEmpresaPage>() != nullptr; }, 3000));
    settle();
    DadosEmpresaPage* empresa = pagina<DadosEmpresaPage>();
    // keyClicks inserts at the cursor and does not replace what is there, so a prefilled value
    // would end up joined to the typed one. The fields are emptied first for that reason.
    empresa->cpfCnpj()->edit()->clear();
    QTest::keyClicks(empresa->cpfCnpj()->edit(), QStringLiteral("52998224725"));
    empresa->nome()->edit()->clear();
    QTest::keyClicks(empresa->nome()->edit(), QStringLiteral("Fulano Lanches"));
    QTest::keyClicks(empresa->email()->edit(), QStringLiteral("fulano@lanches.com.br"));
    EnderecoWidget* endereco = empresa->enderecoWidget();
    // The id, code, name and state repeat the row inserted in SetUp; change both together.
    // Ownership moves into the company's address with setCidade, so cidade is empty afterwards and
    // must not be used again.
    auto cidade = std::make_unique<CidadeStore>();
    cidade->fromDto(CidadeDto{.base = {.id = QStringLiteral("floripa")}, .codigoCidade = 4205407,
                              .descricao = QStringLiteral("Florianópolis"), .siglaEstado = QStringLiteral("SC")});
    empresa->endereco().setCidade(std::move(cidade));
    endereco->preencher();
    QTest::keyClicks(endereco->cep()->edit(), QStringLiteral("88000-000"));
    // No CEP service here: the lookup says so and the address is typed by hand.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() && textos(ModalRoute::top()).join(' ').contains("consultar o CEP"); }, 5000));
    // The notice has to go and the lookup has to end before the street, number and district are
    // typed, so that neither the modal nor a late lookup result gets in the way of the keystrokes.
    ModalRoute::top()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return !endereco->procurando(); }, 5000));
    QTest::keyClicks(endereco->logradouro()->edit(), QStringLiteral("Rua das Flores"));
    QTest::keyClicks(endereco->numero()->edit(), QStringLiteral("10"));
    QTest::keyClicks(endereco->bairro()->edit(), QStringLiteral("Centro"));
    settle();
    QTest::mouseClick(findIn<QWidget>(empresa, QStringLiteral("btnScaffoldForm")), Qt::LeftButton);
    // The operator step: no user control, skipped.
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/operador/primeiros_passos"); }, 8000))
        << router().stackPaths().join(QLatin1Char(',')).toStdString();
    auto* pular = router().currentPage()->findChild<QPushButton*>(QStringLiteral("PULAR"));
    ASSERT_TRUE(pular);
    settle();
    QTest::mouseClick(pular, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }, 8000))
        << router().stackPaths().join(QLatin1Char(',')).toStdString();
    // A stack of exactly one path shows that the first-run pages were replaced and not left
    // underneath, so going back from the dashboard cannot return to them.
    EXPECT_EQ(router().stackPaths(), QStringList{QStringLiteral("/dashboard/")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT nome FROM dados_empresa")).toString(), QStringLiteral("Fulano Lanches"));

    // The product, through its form.
    detach([](Router* r) -> QCoro::Task<void> {
        auto aberta = r->push(QStringLiteral("/produto/"));
        co_await std::move(aberta);
    }(&router()));
    ASSERT_TRUE(waitUntil([&] { return pagina<DefaultList<ProdutoDto>>() != nullptr; }));
    auto* lista = pagina<DefaultList<ProdutoDto>>();
    // Waiting for the empty state proves both that the list has finished loading and that no
    // product exists yet, so the one created below is the only one the sale can find.
    ASSERT_TRUE(waitUntil([&] { return lista->bodyState() == QStringLiteral("empty"); }));
    lista->fab()->click();
    // Null while another page is current and also while the form is still loading, so a non-null
    // result means the fields can be typed into. It is asked again at each use instead of keeping
    // a pointer.
    auto formulario = [&] {
        auto* f = pagina<ProdutoCadastroPage>();
        return f && !f->controller()->isLoading.peek() ? f : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return formulario() != nullptr; }));
    settle();
    road::concluirTutorialCadastroAutomatico();
    // An ASSERT inside a helper returns only from that helper. Without this check the test would
    // go on with a form left in an unknown state; the same holds after the barcode helper.
    if (HasFatalFailure()) return;
    limparEDigitar(campo(QStringLiteral("TextForm descricao")), QStringLiteral("Café coado"));
    // The money field fills from the right, with the last two digits as cents: 450 becomes 4,50.
    // The sale total of 4.5 checked later depends on this.
    limparEDigitar(campo(QStringLiteral("TextForm preco venda")), QStringLiteral("450"));
    limparEDigitar(campo(QStringLiteral("TextForm estoque")), QStringLiteral("12"));
    road::adicionarCodigoBarras(formulario(), QStringLiteral("7896005800016"));
    if (HasFatalFailure()) return;
    formulario()->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return pagina<DefaultList<ProdutoDto>>() != nullptr && ModalRoute::top() == nullptr; }, 5000))
        << router().currentPath().toStdString() << " " << textos(ModalRoute::top()).join('|').toStdString();
    // The scanner step finds the product by this code alone, so a missing row is fatal here, where
    // the cause is plain.
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM prod_cod_barras WHERE codigo_barra = '7896005800016'")).toInt(), 1);
    router().pop();
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == QStringLiteral("/dashboard/"); }));

    // The printer of this device on the sink, with its drawer (set as its settings page stores it).
    ImpressoraConfigDto impressora;
    impressora.impressoraHabilitada = true;
    impressora.tipoComunicacaoImpressora = EnumPrinterType::network;
    // The port comes from the sink at run time. Each print job or drawer pulse then arrives as a
    // connection of its own, which is what the counts and indexes below rely on.
    impressora.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(sink.port());
    // The receipt checks further down are all laid out for this width; changing it means changing
    // every rightJustified value there.
    impressora.numeroColunas = 32;
    impressora.tamanhoBobinaImpressora = 58;
    impressora.configuracao = EnumPrinterMode::desabilitado;
    impressora.gavetaDinheiroHabilitado = true;
    impressora.gavetaModeloImpressora = EnumGavetaDinheiroImpressora::bematech;
    // Must be stored before the register is opened, because the opening already fires the drawer
    // and that pulse is expected as the first connection.
    ImpressoraConfigService(std::make_shared<ImpressoraConfigRepositoryLocal>()).saveOrUpdate(impressora);

    // The sale screen from the "Caixa" tile; the register is closed, so the opening dialog comes.
    settle();
    auto* caixa = findIn<QWidget>(router().currentPage(), QStringLiteral("BtnCaixa"));
    ASSERT_TRUE(caixa);
    ASSERT_TRUE(caixa->findChild<QToolButton*>());
    QTest::mouseClick(caixa->findChild<QToolButton*>(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pagina<PdvPage>() != nullptr; }, 5000)) << router().currentPath().toStdString();
    // This pointer is used until the closing, so it relies on the sale page staying in the stack
    // beneath the payment page.
    PdvPage* pdv = pagina<PdvPage>();
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<AberturaCaixaDialog*>(ModalRoute::top()) != nullptr; }, 5000));
    findIn<QPushButton>(ModalRoute::top(), QStringLiteral("Btn abrir caixa"))->click();
    // The top modal is read anew on each poll, since the opening dialog gives way to a stepper.
    // The awaited text also fixes that the register starts with no cash in it, which the zero
    // supply line of the closing report depends on.
    ASSERT_TRUE(waitUntil([&] {
        auto* l = ModalRoute::top() ? ModalRoute::top()->findChild<QLabel*>(QStringLiteral("stepLabel")) : nullptr;
        return l && l->text() == QStringLiteral("Caixa aberto sem suprimento.");
    }, 5000));
    ModalRoute::top()->findChild<QPushButton*>(QStringLiteral("btn fechar step"))->click();
    auto c = pdv->controller();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr && c->temCaixaAberto.peek(); }, 5000));
    // A scan is matched against the loaded products, so the keys are held back until the list is
    // filled and no filter is running.
    ASSERT_TRUE(waitUntil([&] { return !c->produtos().empty() && !c->filtrando.peek(); }, 5000));

    // The scanner: the code and Enter, fast, at the page.
    QTest::keyClicks(pdv, QStringLiteral("7896005800016"));
    QTest::keyClick(pdv, Qt::Key_Return);
    settle();
    // Fatal on purpose: the next line reads index 0, which would be out of range on an empty sale.
    ASSERT_EQ(c->venda.peek()->listaItens().size(), 1u);
    EXPECT_EQ(c->venda.peek()->listaItens()[0]->descricao.peek(), QStringLiteral("Café coado"));
    EXPECT_EQ(pdv->resumo()->linhas().size(), 1);
    shot(QStringLiteral("main_road_venda_item"));

    // F9, cash above the total, the change, and the finish. The operator's F9 comes after the
    // tap guard of the last opened screen has passed.
    waitUntil([] { return false; }, PerformAction::kIntervalo.count() + 100);
    QTest::keyClick(pdv, Qt::Key_F9);
    ASSERT_TRUE(waitUntil([&] { return pagina<PdvPagamentoPage>() && pagina<PdvPagamentoPage>()->controller().pronto.peek(); }, 5000))
        << router().stackPaths().join(QLatin1Char(',')).toStdString() << " "
        << (ModalRoute::top() ? textos(ModalRoute::top()).join(QLatin1Char('|')).toStdString() : "");
    auto* pagamento = pagina<PdvPagamentoPage>();
    pagamento->setFocus();
    // D opens the cash amount dialog. It is asserted without a wait, so the dialog has to open
    // while the key is being handled.
    tecla(pagamento, Qt::Key_D, QStringLiteral("d"));
    ASSERT_NE(ModalRoute::top(), nullptr);
    // Turns each character into its key code by its distance from '0': '1' gives Key_0 + 1, which
    // is Key_1. The focus is looked up for each key because the dialog may move it. The digits
    // 1000 read as 10,00.
    for (QChar d : QStringLiteral("1000")) tecla(foco(), Qt::Key_0 + (d.unicode() - u'0'), QString(d));
    tecla(foco(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr; }));
    settle();
    EXPECT_EQ(pagamento->findChild<QLabel*>(QStringLiteral("rotulo restante"))->text(), QStringLiteral("Troco"));
    // Paying 10,00 for 4,50 leaves 5,50 over, so the label that shows the remaining amount turns
    // into the change.
    EXPECT_EQ(pagamento->findChild<QLabel*>(QStringLiteral("valor restante"))->text(), money(5.50));
    shot(QStringLiteral("main_road_pagamento_troco"));
    pagamento->setFocus();
    tecla(pagamento, Qt::Key_Return);
    // Whatever finishing asks on the way (change, steps) is confirmed as the operator would.
    bool passoImpressao = false;
    // At most one button is clicked per poll, followed by return false, because a click may close
    // or replace the modal that topo points to. The next poll starts again from whatever is then
    // on top. The wait ends only when the sale page is back, no modal is open and the sale has no
    // items left.
    ASSERT_TRUE(waitUntil([&] {
        if (ModalRoute* topo = ModalRoute::top()) {
            // The step texts are on screen only for part of the process, so the flag keeps its
            // value once any poll has seen one of them.
            for (const QString& t : textos(topo))
                passoImpressao = passoImpressao || t == QStringLiteral("Imprimir comprovante") || t == QStringLiteral("Comprovante impresso");
            for (const char* nome : {"btn fechar step", "btn confirmar"})
                if (auto* b = topo->findChild<QPushButton*>(QString::fromLatin1(nome)); b && b->isVisible() && b->isEnabled()) {
                    b->click();
                    return false;
                }
        }
        return router().currentPath() == QStringLiteral("/pdv/") && ModalRoute::top() == nullptr &&
               c->venda.peek()->listaItens().empty();
    }, 10000)) << router().currentPath().toStdString() << " " << (ModalRoute::top() ? textos(ModalRoute::top()).join(QLatin1Char('|')).toStdString() : "");

    // 4.5, 5.5 and 10 have exact binary forms, so plain equality can find them in SQL. A price
    // such as 4.10 has none and might not match.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda WHERE valor_total = 4.5 AND valor_troco = 5.5")).toInt(), 1);
    // The payment row keeps the 10,00 handed over, not the 4,50 kept; the change is stored on the
    // sale.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM venda_forma_pagamento WHERE valor = 10")).toInt(), 1);
    const QStringList painel = textos(pdv->resumo());
    EXPECT_TRUE(painel.contains(QStringLiteral("Troco"))) << painel.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(painel.contains(money(5.50))) << painel.join(QLatin1Char('|')).toStdString();
    shot(QStringLiteral("main_road_ultima_venda"));
    // The finishing printed the sale receipt through its print step, before the sale's drawer:
    // the drawer at the opening, the receipt, the drawer for the cash sale.
    EXPECT_TRUE(passoImpressao) << "the finishing stepper shows \"Imprimir comprovante\"";
    ASSERT_TRUE(sink.waitForCloses(3)) << sink.connectionCount();
    // The wait above only needs three closed connections; this line rules out a fourth, so that
    // the indexes below mean what they say.
    ASSERT_EQ(sink.connections().size(), 3u);
    EXPECT_EQ(sink.connections()[0], "\x1b\x76\x8c");
    EXPECT_EQ(sink.connections()[2], "\x1b\x76\x8c");
    const std::string bytesFinalizacao = sink.connections()[1];

    // "Imprimir" on the last-sale panel: the sale receipt, the one kind that applies, prints at once.
    QToolButton* reimprimir = nullptr;
    // The tooltip may be shared with a hidden button, so visibility is checked too. If several
    // match, the last one wins.
    for (auto* b : pdv->findChildren<QToolButton*>())
        if (b->toolTip() == QStringLiteral("Imprimir") && b->isVisible()) reimprimir = b;
    ASSERT_TRUE(reimprimir);
    reimprimir->click();
    // A timeout of zero makes the sink check a mere poll. A longer one would block inside the
    // predicate and keep the Qt event loop from doing the printing being waited for.
    ASSERT_TRUE(waitUntil([&] { return sink.waitForCloses(4, std::chrono::milliseconds(0)) && ModalRoute::top() == nullptr; }, 10000))
        << sink.connectionCount() << " " << (ModalRoute::top() ? textos(ModalRoute::top()).join(QLatin1Char('|')).toStdString() : "");
    const std::string bytesVenda = sink.connections()[3];
    // The receipt of the finishing reads as the reprint does (its clock aside).
    const QRegularExpression hora(QStringLiteral("Data/Hora: .*"));
    EXPECT_EQ(EscPosDecoder::plainText(QByteArray::fromStdString(bytesFinalizacao)).replace(hora, QString()),
              EscPosDecoder::plainText(QByteArray::fromStdString(bytesVenda)).replace(hora, QString()));
    const QStringList recibo = EscPosDecoder::plainText(QByteArray::fromStdString(bytesVenda)).split(QLatin1Char('\n'));
    const QString reciboTexto = recibo.join(QLatin1Char('|'));
    // Compares against the trimmed line but returns it untrimmed, so callers can check the padding
    // as well. When nothing matches the result is an empty string, which makes the comparisons
    // below fail.
    auto linhaCom = [&recibo](const QString& inicio) {
        for (const QString& l : recibo)
            if (l.trimmed().startsWith(inicio)) return l;
        return QString();
    };
    EXPECT_EQ(linhaCom(QStringLiteral("Fulano Lanches")).trimmed(), QStringLiteral("Fulano Lanches")) << reciboTexto.toStdString();
    // The company was registered with an 11-digit CPF, so the header must not carry a CNPJ label.
    EXPECT_FALSE(reciboTexto.contains(QStringLiteral("CNPJ: ")));
    EXPECT_TRUE(reciboTexto.contains(QStringLiteral("NAO E DOCUMENTO FISCAL")));
    EXPECT_TRUE(linhaCom(QStringLiteral("VENDA ")).trimmed().startsWith(QStringLiteral("VENDA 0")));
    // The product was saved as "Café coado"; the accent is dropped on paper, in line with the byte
    // range checked at the end of this block.
    EXPECT_TRUE(recibo.contains(QStringLiteral("Cafe coado")));
    EXPECT_TRUE(recibo.contains(QStringLiteral("1UN X 4,50 4,50").rightJustified(32))) << reciboTexto.toStdString();
    // The three labels checked here have 8 characters each, and 8 + 24 makes the full 32 columns,
    // with the amount flush right.
    EXPECT_EQ(linhaCom(QStringLiteral("TOTAL R$")), QStringLiteral("TOTAL R$") + QStringLiteral("4,50").rightJustified(24));
    EXPECT_EQ(linhaCom(QStringLiteral("Dinheiro")), QStringLiteral("Dinheiro") + QStringLiteral("10,00").rightJustified(24));
    EXPECT_EQ(linhaCom(QStringLiteral("TROCO R$")), QStringLiteral("TROCO R$") + QStringLiteral("5,50").rightJustified(24));
    // The label with its trailing space is 11 characters long, so anything longer carries an
    // actual date.
    EXPECT_TRUE(linhaCom(QStringLiteral("Data/Hora: ")).size() > 11);
    EXPECT_TRUE(recibo.join(QLatin1Char('\n')).trimmed().endsWith(QStringLiteral("--- corte ---")));
    // Command bytes may have any value, so only text tokens are checked. Reading them as unsigned
    // keeps a byte such as 0xE9 at 233 instead of a negative number, both in the comparison and in
    // the message.
    for (const EscPosToken& t : EscPosDecoder::decode(QByteArray::fromStdString(bytesVenda)))
        if (t.kind == EscPosToken::Kind::Text)
            for (unsigned char b : t.data) EXPECT_TRUE(b >= 0x20 && b <= 0x7E) << int(b);

    // The totals from the side menu, then the closing.
    detach(pdv->abrirMenuLateral());
    ASSERT_TRUE(waitUntil([&] { return dynamic_cast<MenuLateralWidget*>(ModalRoute::top()) != nullptr; }));
    settle();
    QTest::mouseClick(dynamic_cast<MenuLateralWidget*>(ModalRoute::top())->entrada(MenuLateralComando::totaisEmCaixa), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pagina<FechamentoCaixaPage>() != nullptr; }, 5000)) << router().currentPath().toStdString();
    auto* totais = pagina<FechamentoCaixaPage>();
    // The drawer holds what came in minus the change: 10,00 - 5,50 = 4,50.
    ASSERT_TRUE(waitUntil([&] { return totais->linhas().contains(money(4.50)); }, 5000)) << totais->linhas().join(QLatin1Char('|')).toStdString();
    ASSERT_NE(totais->abrirFechar, nullptr);
    EXPECT_EQ(totais->abrirFechar->text(), QStringLiteral("Fechar caixa"));
    shot(QStringLiteral("main_road_totais"));
    totais->abrirFechar->click();
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() != nullptr; }));
    findIn<QPushButton>(ModalRoute::top(), QStringLiteral("btn confirmar"))->click();
    // The confirmation gives way to a stepper. The cast yields null while another modal, or none,
    // is on top, and the close button is used only once the operation reports its end.
    ASSERT_TRUE(waitUntil([&] {
        auto* s = qobject_cast<StepperLoadingDialog*>(ModalRoute::top());
        return s && s->controller().operacaoFinalizada();
    }, 5000));
    ModalRoute::top()->findChild<QPushButton*>(QStringLiteral("btn fechar step"))->click();
    // One button both opens and closes the register, so its new text shows that the page has taken
    // in the closed state.
    ASSERT_TRUE(waitUntil([&] { return ModalRoute::top() == nullptr && totais->abrirFechar->text() == QStringLiteral("Abrir caixa"); }, 5000));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM fechamento_caixa WHERE data_fechamento IS NOT NULL")).toInt(), 1);
    shot(QStringLiteral("main_road_caixa_fechado"));

    // The closing printed its report; "Imprimir" prints it again.
    auto relatorios = [&] {
        QList<QStringList> out;
        for (const std::string& job : sink.connections()) {
            const QString texto = EscPosDecoder::plainText(QByteArray::fromStdString(job));
            if (texto.contains(QStringLiteral("FECHAMENTO DE CAIXA"))) out << texto.split(QLatin1Char('\n'));
        }
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return relatorios().size() == 1; }, 5000)) << sink.connectionCount();
    ASSERT_TRUE(totais->imprimir->isVisible());
    totais->imprimir->click();
    ASSERT_TRUE(waitUntil([&] { return relatorios().size() == 2 && ModalRoute::top() == nullptr; }, 10000));
    // The first print and the reprint go through the same checks, so both must carry the full set
    // of totals.
    for (const QStringList& r : relatorios()) {
        const QString texto = r.join(QLatin1Char('|'));
        // Unlike the outer helper of the same name, this one does not trim, because the three
        // leading spaces are part of the labels searched for and tell the sub-lines from the main
        // ones.
        auto linhaCom = [&r](const QString& inicio) {
            for (const QString& l : r)
                if (l.startsWith(inicio)) return l;
            return QString();
        };
        EXPECT_TRUE(texto.contains(QStringLiteral("Abertura: "))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Fechamento: ")));
        EXPECT_TRUE(texto.contains(QStringLiteral("Totais em caixa")));
        EXPECT_EQ(linhaCom(QStringLiteral("Dinheiro")), QStringLiteral("Dinheiro") + QStringLiteral("4,50").rightJustified(24));
        // Label and amount again fill 32 columns: 13 + 19 for this line and the next, 10 + 22 for
        // the third. No cash was added or withdrawn during the test, so the 4,50 comes from the
        // sale alone.
        EXPECT_EQ(linhaCom(QStringLiteral("   Negociacao")), QStringLiteral("   Negociacao") + QStringLiteral("4,50").rightJustified(19));
        EXPECT_EQ(linhaCom(QStringLiteral("   Suprimento")), QStringLiteral("   Suprimento") + QStringLiteral("0,00").rightJustified(19));
        EXPECT_EQ(linhaCom(QStringLiteral("   Sangria")), QStringLiteral("   Sangria") + QStringLiteral("0,00").rightJustified(22));
        EXPECT_EQ(linhaCom(QStringLiteral("TOTAL R$")), QStringLiteral("TOTAL R$") + QStringLiteral("4,50").rightJustified(24));
    }
}
