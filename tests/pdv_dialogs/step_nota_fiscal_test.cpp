/*
 * Checks the fiscal note step of the sale-finishing stepper at three levels: its rules on plain
 * values, the pages that mend a failure, and the step running inside the real dialog. Failures are
 * built as exception_ptr values, often with the cause wrapped in an emission exception, because
 * the cause decides which ways out are offered. The page tests use lambdas that answer at once and
 * record routes and saved values, so correr can run them without an event loop. The dialog tests
 * start a task and wait on conditions, since emission, confirmation and closing happen over
 * several turns of the loop.
 */
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <qcoro/qcorosignal.h>

#include "component_test.h"
#include "modules/pdv/components/step_nota_fiscal.h"
#include "modules/pdv/components/stepper_negociacao_dialog.h"
#include "modules/cliente/dtos/cliente_dto.h"
#include "modules/nota_fiscal/nota_fiscal_exceptions.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "modules/produto/dtos/produto_dto.h"
#include "shared/exceptions/certificate_exceptions.h"
#include "shared/exceptions/shared_exceptions.h"

namespace {

using Opcao = StepNotaFiscal::Opcao;

// Wraps a cause the way a failed emission reports it. The rules have to look inside the wrapper,
// and the tables below use both wrapped and bare errors to tell the two apart.
std::exception_ptr emissao(std::exception_ptr causa) { return std::make_exception_ptr(ExcEmissaoNotaFiscal(std::move(causa))); }
// The code goes in twice: rejeicao("539") carries the text "Rejeição 539" and, separately, the
// code "539".
std::exception_ptr rejeicao(const char* codigo)
{
    return emissao(std::make_exception_ptr(ExcRejeicao(QStringLiteral("Rejeição %1").arg(QLatin1String(codigo)), QString::fromLatin1(codigo))));
}
// The exceptions take the sale as an untyped shared pointer. A non-null one is enough, as the
// tests never read the sale back from it.
std::shared_ptr<const void> vendaFicticia() { return std::make_shared<int>(1); }

TEST(StepNotaFiscalRegraTest, OfflineIsOfferedOnlyForAnNfceOutsideCeAndAfterCausesItWouldNotRepeat)
{
    struct Caso {
        const char* nome;
        EnumModelo modelo;
        std::exception_ptr erro;
        const char* uf;
        bool offline;
    };
    // Offline needs three things at once: the NFC-e model, a state other than CE in either letter
    // case, and a cause that is not ruled out. Code 999 shows it: true in SP, false in CE or ce,
    // false for an NF-e. The same AppException type counts when wrapped as a transmission failure
    // but not when bare, while a missing NCM, CEST or mandatory field counts without a wrapper. An
    // unknown state, passed as an empty text, does not block it.
    const Caso casos[] = {
        {"rejeição 539 em SP", EnumModelo::NFCe, rejeicao("539"), "SP", false},
        {"rejeição 680", EnumModelo::NFCe, rejeicao("680"), "SP", false},
        {"rejeição 204", EnumModelo::NFCe, rejeicao("204"), "SP", false},
        {"rejeição 485", EnumModelo::NFCe, rejeicao("485"), "SP", false},
        {"rejeição 502", EnumModelo::NFCe, rejeicao("502"), "SP", false},
        {"rejeição 227", EnumModelo::NFCe, rejeicao("227"), "SP", false},
        {"rejeição 999", EnumModelo::NFCe, rejeicao("999"), "SP", true},
        {"consumo indevido 656", EnumModelo::NFCe,
         emissao(std::make_exception_ptr(ExcRejeicaoConsumoIndevido(QStringLiteral("Consumo indevido"), QStringLiteral("656")))), "MG", true},
        {"falha de transmissão", EnumModelo::NFCe, emissao(std::make_exception_ptr(AppException(QStringLiteral("Sem conexão")))), "SP", true},
        {"Ceará em maiúsculas", EnumModelo::NFCe, rejeicao("999"), "CE", false},
        {"Ceará em minúsculas", EnumModelo::NFCe, rejeicao("999"), "ce", false},
        {"NF-e", EnumModelo::NFe, rejeicao("999"), "SP", false},
        {"certificado vencido", EnumModelo::NFCe, emissao(std::make_exception_ptr(ExpiredCertificateException())), "SP", false},
        {"dados da empresa", EnumModelo::NFCe, emissao(std::make_exception_ptr(ExcDadosEmpresaInvalido(QStringLiteral("Rejeição 209")))), "SP", false},
        {"sem NCM", EnumModelo::NFCe, std::make_exception_ptr(NoNcmException(QStringLiteral("Pão"))), "SP", true},
        {"sem CEST", EnumModelo::NFCe, std::make_exception_ptr(NoCestException(QStringLiteral("Pão"))), "SP", true},
        {"campo obrigatório", EnumModelo::NFCe, std::make_exception_ptr(CampoObrigatorioException(QStringLiteral("Campo"))), "SP", true},
        {"erro solto", EnumModelo::NFCe, std::make_exception_ptr(AppException(QStringLiteral("Outro"))), "SP", false},
        {"sem UF", EnumModelo::NFCe, rejeicao("999"), "", true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(StepNotaFiscal::podeHabilitarEmissaoOffline(c.modelo, c.erro, QString::fromLatin1(c.uf)), c.offline) << c.nome;
}

// The customer errors of a note carry the text the step shows and the ways it offers.
TEST(StepNotaFiscalRegraTest, CustomerErrorsOfTheNoteCarryTheirTextAndFlags)
{
    const ClienteIncompletoNotaFiscalAcima10kException acima(vendaFicticia());
    EXPECT_EQ(acima.message(), QStringLiteral("Cliente incompleto para vendas acima de R$ 10.000,00.\nPor favor verifique o nome, "
                                              "CPF/CNPJ e o endereço do cliente selecionado."));
    // Above the limit the customer may be completed but not exchanged for another, unlike the
    // missing-field error below, which allows both.
    EXPECT_TRUE(acima.podeEditarCliente());
    EXPECT_FALSE(acima.podeEscolherOutroCliente());
    // The field error composes the text and the customer error takes it over unchanged, so the
    // expected message is that of the field error.
    const CampoObrigatorioException campo(QStringLiteral("CPF/CNPJ"));
    const ClienteCampoObrigatorioNotaFiscalException cliente(vendaFicticia(), campo.message());
    EXPECT_EQ(cliente.message(), QStringLiteral("Campo obrigatório não informado.\nCampo: CPF/CNPJ"));
    EXPECT_TRUE(cliente.podeEditarCliente());
    EXPECT_TRUE(cliente.podeEscolherOutroCliente());
}

// Runs a task that never suspends to its end (the trail's fakes answer at once).
void correr(QCoro::Task<void> tarefa)
{
    bool feito = false;
    std::exception_ptr erro;
    // The lambda captures nothing and receives the task and the references as parameters.
    // Parameters are kept in the coroutine frame, whereas captures would live in a temporary
    // lambda object that is gone after this statement.
    auto rodando = [](QCoro::Task<void> t, bool& f, std::exception_ptr& e) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            // Kept aside and thrown again after the coroutine has ended, so that callers can use
            // an ordinary try and catch around correr.
            e = std::current_exception();
        }
        f = true;
    }(std::move(tarefa), feito, erro);
    // QCoro tasks start running when called, so a task that does not suspend has already set the
    // flag here. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(feito);
    if (erro) std::rethrow_exception(erro);
}

// The trail's pages: the company data, and the form of the product a missing NCM or CEST names,
// picked among the sale's products by its description.
TEST(StepNotaFiscalPaginasTest, TheTrailOpensTheCompanyPageAndTheFormOfTheNamedProduct)
{
    std::vector<std::pair<QString, QVariantMap>> abertas;
    // Stands for the navigation: it notes the route with its arguments and answers with an empty
    // QVariant, as a page left without a result.
    const StepNotaFiscalPaginas::Abrir abrir = [&abertas](const QString& rota, const QVariantMap& args) -> QCoro::Task<QVariant> {
        abertas.emplace_back(rota, args);
        co_return QVariant();
    };
    // Without an opener the factory returns an empty function. The step can test for that and
    // leave the option out of its menu.
    EXPECT_FALSE(StepNotaFiscalPaginas::dadosEmpresa(nullptr));
    // The first call binds the opener and yields the action; the second runs that action with a
    // parent widget, null here.
    correr(StepNotaFiscalPaginas::dadosEmpresa(abrir)(nullptr));
    ASSERT_EQ(abertas.size(), 1u);
    EXPECT_EQ(abertas[0].first, QStringLiteral("/dados_empresa/"));

    QStringList lidos;
    // Keeps the ids it was asked for, to prove at the end that the ids of the sale reach the
    // product lookup unchanged.
    auto produtos = [&lidos](const QStringList& ids) {
        lidos = ids;
        std::vector<ProdutoDto> l;
        for (const auto& [id, descricao] : {std::pair{"a", "Pão"}, std::pair{"b", "Leite"}}) {
            ProdutoDto p;
            p.base.id = QString::fromUtf8(id);
            p.descricao = QString::fromUtf8(descricao);
            l.push_back(p);
        }
        return l;
    };
    // The ids come from a function rather than a list, so the action can ask for the products of
    // the sale at the moment it runs.
    const auto editar = StepNotaFiscalPaginas::editarProduto(abrir, [] { return QStringList{QStringLiteral("a"), QStringLiteral("b")}; },
                                                             produtos);
    ASSERT_TRUE(editar);
    // The error names a product by description only: "Leite" has to lead to id b and "Pão" to id
    // a, whichever of the two exception types carries the name.
    const struct {
        std::exception_ptr erro;
        const char* id;
    } casos[] = {{std::make_exception_ptr(NoNcmException(QStringLiteral("Leite"))), "b"},
                 {std::make_exception_ptr(NoCestException(QStringLiteral("Pão"))), "a"}};
    for (const auto& c : casos) {
        abertas.clear();
        correr(editar(nullptr, c.erro));
        ASSERT_EQ(abertas.size(), 1u) << c.id;
        EXPECT_EQ(abertas[0].first, QStringLiteral("/produto/atualizar"));
        // The form receives the whole product as a ProdutoDto inside the "produto" argument, not
        // just its id.
        EXPECT_EQ(abertas[0].second.value(QStringLiteral("produto")).value<ProdutoDto>().base.id, QString::fromLatin1(c.id));
    }
    EXPECT_EQ(lidos, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    abertas.clear();
    try {
        // "Queijo" matches neither description, so the action has to throw before any route is
        // opened.
        correr(editar(nullptr, std::make_exception_ptr(NoNcmException(QStringLiteral("Queijo")))));
        // Reached only if nothing was thrown; without it a silent success would pass the test.
        ADD_FAILURE() << "a product outside the sale was opened";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nenhum produto encontrado com a descrição \"Queijo\"."));
    }
    EXPECT_TRUE(abertas.empty());
}

// A missing NCM is asked for that product and saved on it alone; a cancelled dialog saves nothing.
// A rejected NCM opens the list of products with an invalid NCM.
TEST(StepNotaFiscalPaginasTest, AMissingNcmIsAskedAndSavedOnTheNamedProduct)
{
    std::vector<QString> rotas;
    const StepNotaFiscalPaginas::Abrir abrir = [&rotas](const QString& rota, const QVariantMap&) -> QCoro::Task<QVariant> {
        rotas.push_back(rota);
        co_return QVariant();
    };
    auto produtos = [](const QStringList&) {
        std::vector<ProdutoDto> l(2);
        l[0].base.id = QStringLiteral("a");
        l[0].descricao = QStringLiteral("Pão");
        l[1].base.id = QStringLiteral("b");
        l[1].descricao = QStringLiteral("Leite");
        // Only "Leite" starts with an NCM, so the value handed to the dialog shows that the right
        // product was picked.
        l[1].ncm = QStringLiteral("0401");
        return l;
    };
    // resposta is what the fake dialog will answer, with an empty optional meaning cancelled;
    // mostrado is the current value the dialog was given.
    std::optional<QString> resposta, mostrado;
    std::vector<ProdutoDto> salvos;
    StepNotaFiscalPaginas::EdicaoNcm ncm;
    ncm.pedir = [&](QWidget*, std::optional<QString> atual) -> QCoro::Task<std::optional<QString>> {
        mostrado = atual;
        co_return resposta;
    };
    ncm.salvar = [&salvos](const ProdutoDto& p) { salvos.push_back(p); };
    const auto editar = StepNotaFiscalPaginas::editarProduto(abrir, [] { return QStringList{QStringLiteral("a"), QStringLiteral("b")}; },
                                                             produtos, ncm);
    // The dialog is given "0401", answers "04012010", and product b is saved with the new value.
    resposta = QStringLiteral("04012010");
    correr(editar(nullptr, std::make_exception_ptr(NoNcmException(QStringLiteral("Leite")))));
    EXPECT_EQ(mostrado, QStringLiteral("0401"));
    ASSERT_EQ(salvos.size(), 1u);
    EXPECT_EQ(salvos[0].base.id, QStringLiteral("b"));
    EXPECT_EQ(salvos[0].ncm, QStringLiteral("04012010"));
    // Now the dialog is cancelled: the count stays at the one save made above, and no product form
    // is opened in its place.
    resposta.reset();
    correr(editar(nullptr, std::make_exception_ptr(NoNcmException(QStringLiteral("Pão")))));
    EXPECT_EQ(salvos.size(), 1u);
    EXPECT_TRUE(rotas.empty());
    // Without a CEST save: the product form.
    correr(editar(nullptr, std::make_exception_ptr(NoCestException(QStringLiteral("Pão")))));
    EXPECT_EQ(rotas, std::vector<QString>{QStringLiteral("/produto/atualizar")});

    // With one, the CEST dialog with the product's CEST; an empty answer is stored as "".
    rotas.clear();
    std::vector<ProdutoDto> cests;
    StepNotaFiscalPaginas::EdicaoCodigo cest;
    cest.pedir = [&](QWidget*, std::optional<QString> atual) -> QCoro::Task<std::optional<QString>> {
        mostrado = atual;
        co_return resposta;
    };
    cest.salvar = [&cests](const ProdutoDto& p) { cests.push_back(p); };
    // Reuses the same two products and gives "Pão" a CEST, so the dialog has a current value to
    // show.
    auto produtosComCest = [produtos](const QStringList& ids) {
        auto l = produtos(ids);
        l[0].cest = QStringLiteral("0300100");
        return l;
    };
    const auto comCest = StepNotaFiscalPaginas::editarProduto(abrir, [] { return QStringList{QStringLiteral("a"), QStringLiteral("b")}; },
                                                              produtosComCest, ncm, cest);
    // A null QString inside the optional is still an answer, unlike the empty optional set further
    // down. The first stores an empty CEST, the second stores nothing.
    resposta = QString();
    correr(comCest(nullptr, std::make_exception_ptr(NoCestException(QStringLiteral("Pão")))));
    EXPECT_EQ(mostrado, QStringLiteral("0300100"));
    ASSERT_EQ(cests.size(), 1u);
    EXPECT_EQ(cests[0].base.id, QStringLiteral("a"));
    EXPECT_EQ(cests[0].cest, QString());
    // Separates a CEST deliberately stored as empty from one that was not set at all.
    EXPECT_TRUE(cests[0].cest.has_value());
    resposta.reset();
    correr(comCest(nullptr, std::make_exception_ptr(NoCestException(QStringLiteral("Pão")))));
    EXPECT_EQ(cests.size(), 1u) << "cancelled: nothing stored";
    EXPECT_EQ(salvos.size(), 1u) << "a CEST never goes through the NCM save";
    EXPECT_TRUE(rotas.empty());

    // The same contract as the company page: no opener, no action.
    EXPECT_FALSE(StepNotaFiscalPaginas::produtosNcmInvalido(nullptr));
    rotas.clear();
    correr(StepNotaFiscalPaginas::produtosNcmInvalido(abrir)(nullptr));
    EXPECT_EQ(rotas, std::vector<QString>{QStringLiteral("/configuracoes/ncm_produtos_invalidos")});
}

// The customer search and the recipient form hand their customer to the sale's save; an NF-e that
// lacks a company recipient refuses a person and saves nothing.
TEST(StepNotaFiscalPaginasTest, TheChosenOrEditedCustomerGoesOntoTheSavedSale)
{
    // A null pointer leaves that document unset, so the cases can build a person, a company or a
    // customer with both.
    auto clienteDto = [](const char* cpf, const char* cnpj) {
        ClienteDto c;
        c.base.id = QStringLiteral("c1");
        c.nome = QStringLiteral("Mercado Sol");
        if (cpf) c.cpf = QString::fromLatin1(cpf);
        if (cnpj) c.cnpj = QString::fromLatin1(cnpj);
        return c;
    };
    // Both errors reach the search through the same base type, yet only the second demands a
    // company recipient. They are locals of the test because the cases keep pointers to them.
    const ClienteVendaNotaFiscalException semEndereco(vendaFicticia(), QStringLiteral("NF-e"), true, true);
    const NFeSemAIdentificacaoDoDestinatarioException semIdentificacao(vendaFicticia());
    struct Caso {
        const char* nome;
        const ClienteVendaNotaFiscalException* erro;
        std::optional<ClienteDto> escolhido;
        bool salva;
        std::optional<QString> documento;  // of the customer put on the sale
        const char* recusa;
    };
    const char* pj = "Cliente inválido para emissão de NF-e.\nO destinatário da nota fiscal deve ser uma pessoa jurídica.";
    // With semIdentificacao a customer with only a CPF is refused and nothing is saved, while one
    // with a CNPJ goes through. A CPF of "..-" holds no digits and does not make the customer a
    // person, so the CNPJ beside it is accepted. Choosing nobody still saves the sale, only
    // without a customer.
    const Caso casos[] = {
        {"pessoa escolhida", &semEndereco, clienteDto("123.456.789-09", nullptr), true, QStringLiteral("123.456.789-09"), nullptr},
        {"nenhum escolhido: salva como está", &semEndereco, std::nullopt, true, std::nullopt, nullptr},
        {"719 com empresa", &semIdentificacao, clienteDto(nullptr, "11.222.333/0001-81"), true, QStringLiteral("11.222.333/0001-81"), nullptr},
        {"719 com pessoa", &semIdentificacao, clienteDto("123.456.789-09", nullptr), false, std::nullopt, pj},
        {"719 com CPF vazio de dígitos", &semIdentificacao, clienteDto("..-", "11.222.333/0001-81"), true, QStringLiteral("11.222.333/0001-81"),
         nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QString rota;
        // The chosen customer travels back as the result of the page; an empty QVariant stands for
        // leaving the search without a choice.
        const StepNotaFiscalPaginas::Abrir abrir = [&](const QString& r, const QVariantMap&) -> QCoro::Task<QVariant> {
            rota = r;
            co_return c.escolhido ? QVariant::fromValue(*c.escolhido) : QVariant();
        };
        // Counted apart from posto because a save with no customer is a valid outcome: the count
        // is then 1 while posto stays empty.
        int salvou = 0;
        std::optional<VendaClienteDto> posto;
        const auto buscar = StepNotaFiscalPaginas::buscarCliente(abrir, [&](std::optional<VendaClienteDto> v) -> QCoro::Task<void> {
            ++salvou;
            posto = std::move(v);
            co_return;
        });
        try {
            correr(buscar(nullptr, *c.erro));
            // Getting here means no refusal came, so a case that expects one fails at this point.
            EXPECT_EQ(c.recusa, nullptr);
        } catch (const AppException& e) {
            // When no refusal is expected the text is compared with an empty one, which turns an
            // unexpected exception into a readable failure.
            EXPECT_EQ(e.message(), QString::fromUtf8(c.recusa ? c.recusa : ""));
        }
        // Holds for the refused case too: the recipient is judged after the search has answered,
        // not before it opens.
        EXPECT_EQ(rota, QStringLiteral("/cliente/buscar"));
        EXPECT_EQ(salvou, c.salva ? 1 : 0);
        EXPECT_EQ(posto.has_value(), c.documento.has_value());
        if (posto && c.documento) {
            EXPECT_EQ(posto->idCliente, QStringLiteral("c1"));
            // The CNPJ is looked at first, so the customer with both documents is identified by
            // the company number.
            EXPECT_EQ(posto->cnpjCliente.value_or(posto->cpfCliente.value_or(QString())), *c.documento);
        }
    }

    // The form starts from the sale's customer; leaving it changes nothing.
    VendaClienteDto atual;
    atual.nomeCliente = QStringLiteral("Ana");
    // The first round returns an edited customer, the second leaves the form; only the first may
    // reach the save.
    for (const bool devolve : {true, false}) {
        std::optional<VendaClienteDto> inicial, posto;
        int salvou = 0;
        // The three callbacks are the form, the current customer of the sale and the save, used in
        // the order read, edit, save.
        const auto editar = StepNotaFiscalPaginas::editarCliente(
            [&](QWidget*, std::optional<VendaClienteDto> i) -> QCoro::Task<std::optional<VendaClienteDto>> {
                inicial = i;
                if (!devolve) co_return std::nullopt;
                // Starts from the customer passed in, so fields the form does not touch are kept.
                // Reading *i relies on the callback below supplying a customer.
                VendaClienteDto editado = *i;
                editado.cpfCliente = QStringLiteral("123.456.789-09");
                co_return editado;
            },
            [&] { return std::optional<VendaClienteDto>(atual); },
            [&](std::optional<VendaClienteDto> v) -> QCoro::Task<void> {
                ++salvou;
                posto = std::move(v);
                co_return;
            });
        correr(editar(nullptr, semEndereco));
        ASSERT_TRUE(inicial);
        EXPECT_EQ(inicial->nomeCliente, QStringLiteral("Ana"));
        EXPECT_EQ(salvou, devolve ? 1 : 0);
        if (devolve) EXPECT_EQ(posto->cpfCliente, QStringLiteral("123.456.789-09"));
    }
}

// A step whose error is set by hand, with every mending way given.
struct PassoNota {
    std::shared_ptr<StepNotaFiscal> passo;
    bool temCliente = true;
    // Gives each trail entry a harmless action, so that an option missing from the menu is due to
    // the failure and not to an absent page. The offline emission can be left empty separately.
    explicit PassoNota(EnumModelo modelo, bool pular = true, bool comOffline = true)
    {
        StepNotaFiscalTrail t;
        t.configNfe = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
        t.editarProduto = [](QWidget*, std::exception_ptr) -> QCoro::Task<void> { co_return; };
        t.noNcmProducts = [](QWidget*) -> QCoro::Task<void> { co_return; };
        t.buscarCliente = [](QWidget*, const ClienteVendaNotaFiscalException&) -> QCoro::Task<void> { co_return; };
        t.editarCliente = [](QWidget*, const ClienteVendaNotaFiscalException&) -> QCoro::Task<void> { co_return; };
        t.dadosEmpresa = [](QWidget*) -> QCoro::Task<void> { co_return; };
        // Reads temCliente through this when the step asks, so a test can change it after
        // construction. The step keeps a pointer to this object, which therefore must not be
        // copied or moved while the step is in use.
        t.vendaTemCliente = [this](const ClienteVendaNotaFiscalException&) { return temCliente; };
        passo = std::make_shared<StepNotaFiscal>(
            modelo, [](bool) -> QCoro::Task<void> { co_return; },
            comOffline ? StepNotaFiscal::EmissaoOffline([]() -> QCoro::Task<void> { co_return; }) : StepNotaFiscal::EmissaoOffline(),
            pular, t, [] { return QStringLiteral("SP"); });
    }
    // Puts the step into the failed state by hand, without running an emission, and returns the
    // menu it then offers.
    std::vector<Opcao> com(std::exception_ptr e)
    {
        passo->exception = e;
        passo->setStatus(EnumStepStatus::error);
        return passo->opcoes();
    }
};

TEST(StepNotaFiscalMenuTest, TheOptionsFollowTheKindOfFailure)
{
    using O = Opcao;
    struct Caso {
        const char* nome;
        EnumModelo modelo;
        std::exception_ptr erro;
        bool temCliente;
        bool pular;
        std::vector<O> opcoes;
    };
    auto cliente = [](bool editar, bool buscar) {
        return std::make_exception_ptr(ClienteVendaNotaFiscalException(vendaFicticia(), QStringLiteral("NF-e"), editar, buscar));
    };
    // Skipping is offered only when allowed and when offline emission is not available: 539 gets
    // it, while 999 does not although its flag is true. For the same reason a missing NCM on an
    // NFC-e has no skip, but a missing CEST on an NF-e has. Sharing the XML appears with the
    // rejections. An error that only allows editing the customer turns into a search when the sale
    // has none. A transmission failure of an NFC-e leaves the menu empty, as offline emission is
    // its way out.
    const Caso casos[] = {
        {"539 NFC-e", EnumModelo::NFCe, rejeicao("539"), true, true, {O::config, O::compartilharXml, O::pularPasso}},
        {"539 sem pular", EnumModelo::NFCe, rejeicao("539"), true, false, {O::config, O::compartilharXml}},
        {"999 offline, sem pular", EnumModelo::NFCe, rejeicao("999"), true, true, {O::config, O::compartilharXml}},
        {"778 NCM inválido", EnumModelo::NFe, rejeicao("778"), true, true, {O::config, O::editarNcm, O::compartilharXml, O::pularPasso}},
        {"certificado", EnumModelo::NFCe, emissao(std::make_exception_ptr(ExpiredCertificateException())), true, true, {O::config, O::pularPasso}},
        {"sem NCM", EnumModelo::NFCe, std::make_exception_ptr(NoNcmException(QStringLiteral("Pão"))), true, true, {O::config, O::editarProduto}},
        {"sem CEST NF-e", EnumModelo::NFe, std::make_exception_ptr(NoCestException(QStringLiteral("Pão"))), true, true,
         {O::config, O::editarProduto, O::pularPasso}},
        {"726 com cliente", EnumModelo::NFe, cliente(true, false), true, true, {O::editarCliente, O::pularPasso}},
        {"726 sem cliente", EnumModelo::NFe, cliente(true, false), false, true, {O::buscarCliente, O::pularPasso}},
        {"719 com cliente", EnumModelo::NFe, cliente(true, true), true, true, {O::buscarCliente, O::editarCliente, O::pularPasso}},
        {"acima de 10 mil", EnumModelo::NFe,
         std::make_exception_ptr(ClienteIncompletoNotaFiscalAcima10kException(vendaFicticia())), true, true, {O::editarCliente, O::pularPasso}},
        {"campo do destinatário", EnumModelo::NFe,
         std::make_exception_ptr(ClienteCampoObrigatorioNotaFiscalException(vendaFicticia(), CampoObrigatorioException(QStringLiteral("CPF/CNPJ")).message())),
         true, true, {O::buscarCliente, O::editarCliente, O::pularPasso}},
        {"mesmo do emitente", EnumModelo::NFe,
         std::make_exception_ptr(DestinatarioMesmoDoEmitenteNotaFiscalException(vendaFicticia())), true, true, {O::buscarCliente, O::pularPasso}},
        {"dados da empresa", EnumModelo::NFCe, emissao(std::make_exception_ptr(ExcDadosEmpresaInvalido(QStringLiteral("209")))), true, true,
         {O::editarDadosEmpresa, O::pularPasso}},
        {"transmissão", EnumModelo::NFCe, emissao(std::make_exception_ptr(AppException(QStringLiteral("Sem rede")))), true, true, {}},
    };
    for (const Caso& c : casos) {
        // A new step for each case, so no exception or status carries over. temCliente is set
        // before com asks for the options.
        PassoNota p(c.modelo, c.pular);
        p.temCliente = c.temCliente;
        EXPECT_EQ(p.com(c.erro), c.opcoes) << c.nome;
    }
    // An option whose page is not given is not offered.
    StepNotaFiscal semPaginas(EnumModelo::NFCe, {}, {}, true, StepNotaFiscalTrail{}, [] { return QStringLiteral("SP"); });
    // In the table this error gave config and editarProduto but no skip. Here neither page exists,
    // and with no offline emission to turn to, skipping comes back as the only option.
    semPaginas.exception = std::make_exception_ptr(NoNcmException(QStringLiteral("Pão")));
    EXPECT_EQ(semPaginas.opcoes(), std::vector<O>{O::pularPasso});  // no offline emission bound either
    PassoNota p(EnumModelo::NFCe);
    EXPECT_EQ(p.passo->textoOpcao(O::config), QStringLiteral("CONFIG. NFC-e"));
    EXPECT_EQ(p.passo->label, QStringLiteral("Emitir NFC-e"));
    EXPECT_EQ(p.passo->labelLoading.peek(), QStringLiteral("Emitindo NFC-e..."));
    EXPECT_EQ(p.passo->labelSuccess, QStringLiteral("Emitir NFC-e"));
}

// The step in the finishing stepper against a fake emitter that gives the outcomes in turn.
class StepNotaFiscalDialogTest : public ComponentTest {
protected:
    // Gives null both when nothing is open and when the top route is something else, such as a
    // confirmation, so the waits can use it directly as a condition.
    StepperNegociacaoDialog* dialog() { return qobject_cast<StepperNegociacaoDialog*>(top()); }
};

TEST_F(StepNotaFiscalDialogTest, WithoutAnEmitterTheNoteStaysFailedAndIsNeverReportedIssued)
{
    // The emission function is empty. The step must treat that as a failure with its own message
    // rather than as nothing to do.
    auto nota = std::make_shared<StepNotaFiscal>(EnumModelo::NFCe, StepNotaFiscal::Emissao{}, StepNotaFiscal::EmissaoOffline{}, true,
                                                 StepNotaFiscalTrail{}, [] { return QStringLiteral("SP"); });
    auto out = startTask(StepperFinalizarNegociacaoDialog::show(&host, {nota}));
    ASSERT_TRUE(waitUntil([&] { return dialog() && nota->statusError(); }));
    EXPECT_EQ(dialog()->errorShown(0), QStringLiteral("Emissão de nota fiscal indisponível."));
    // The retry meets the same empty function, so the step remains in error and the dialog's task
    // stays open.
    dialog()->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return nota->statusError(); }));
    EXPECT_FALSE(nota->statusSuccess());
    EXPECT_FALSE(out->done);
}

TEST_F(StepNotaFiscalDialogTest, OfflineEmissionAfterATransmissionFailureGoesOnAndAFailedOneKeepsTheError)
{
    // Counting the calls separately shows which path ran, and how often, over the whole scenario.
    int online = 0, offline = 0;
    bool offlineFalha = true;
    auto nota = std::make_shared<StepNotaFiscal>(
        EnumModelo::NFCe,
        [&](bool) -> QCoro::Task<void> {
            ++online;
            throw ExcEmissaoNotaFiscal(std::make_exception_ptr(AppException(QStringLiteral("Falha de comunicação com a SEFAZ."))));
            // Never reached, but it makes the lambda a coroutine: the exception then travels in
            // the returned task instead of escaping from the call itself.
            co_return;
        },
        [&]() -> QCoro::Task<void> {
            ++offline;
            if (offlineFalha) throw AppException(QStringLiteral("Contingência indisponível."));
            co_return;
        },
        true, StepNotaFiscalTrail{}, [] { return QStringLiteral("SP"); });
    int imprimir = 0;
    // The step after the note. It serves as a marker: it may run only once the note has succeeded.
    auto impressao = std::make_shared<StepImpressora>([&]() -> QCoro::Task<void> {
        ++imprimir;
        co_return;
    });
    auto out = startTask(StepperFinalizarNegociacaoDialog::show(&host, {nota, impressao}));
    ASSERT_TRUE(waitUntil([&] { return dialog() && nota->statusError(); }));
    auto* botao = dialog()->findChild<QPushButton*>(QStringLiteral("btn emitir offline"));
    ASSERT_TRUE(botao);
    EXPECT_TRUE(botao->isVisible());
    // As long as the note can go out offline, skipping it is withheld, even though the step was
    // built with skipping allowed.
    EXPECT_FALSE(nota->podeHabilitarPularPasso());
    botao->click();
    // After the failed offline attempt the step shows the first error again, not "Contingência
    // indisponível.", and the printing step has not begun.
    ASSERT_TRUE(waitUntil([&] { return offline == 1 && nota->statusError(); }));
    EXPECT_EQ(nota->rawMessageError(), QStringLiteral("Falha de comunicação com a SEFAZ."));
    EXPECT_EQ(imprimir, 0);
    // The offline lambda reads this flag by reference, so the next press of the same button
    // succeeds.
    offlineFalha = false;
    botao->click();
    ASSERT_TRUE(waitUntil([&] { return out->done; }, 3000));
    // The online emission ran just once: success offline completes the step without trying it
    // again. The two offline calls are the failed one and the good one.
    EXPECT_EQ(online, 1);
    EXPECT_EQ(offline, 2);
    EXPECT_EQ(imprimir, 1);
    EXPECT_FALSE(nota->exception.peek());
}

TEST_F(StepNotaFiscalDialogTest, SkippingAsksFirstAndTurningTheNoteOffInTheSettingsCountsAsDone)
{
    // The same failure is left in two ways, first by skipping with a confirmation and then through
    // the settings, and both must end in success with the error cleared.
    for (const bool porConfig : {false, true}) {
        SCOPED_TRACE(porConfig);
        StepNotaFiscalTrail t;
        // The settings page answers false here, the answer that lets the step finish without a
        // note.
        t.configNfe = [](QWidget*) -> QCoro::Task<bool> { co_return false; };
        auto nota = std::make_shared<StepNotaFiscal>(
            EnumModelo::NFe,
            [](bool) -> QCoro::Task<void> {
                throw ExcEmissaoNotaFiscal(std::make_exception_ptr(ExcRejeicao(QStringLiteral("Rejeição 539"), QStringLiteral("539"))));
                co_return;
            },
            StepNotaFiscal::EmissaoOffline{}, true, t, [] { return QStringLiteral("SP"); });
        auto out = startTask(StepperFinalizarNegociacaoDialog::show(&host, {nota}));
        ASSERT_TRUE(waitUntil([&] { return dialog() && nota->statusError(); }));
        StepperNegociacaoDialog* d = dialog();
        if (porConfig) {
            // Detached because the test must go on while the action is still running; in the other
            // branch it has to press the confirmation that the action is waiting for.
            detach(nota->executarOpcao(Opcao::config, &host));
        } else {
            detach(nota->executarOpcao(Opcao::pularPasso, &host));
            // The confirmation is a route of its own above the stepper, so a changed top() tells
            // that it has opened.
            ASSERT_TRUE(waitUntil([&] { return top() != d; }));
            auto* confirmar = findIn<QPushButton>(top(), QStringLiteral("btn confirmar"));
            ASSERT_TRUE(confirmar);
            EXPECT_EQ(confirmar->text(), QStringLiteral("CONTINUAR SEM EMITIR"));
            shot(&host, QStringLiteral("nota_pular_passo"));
            confirmar->click();
        }
        ASSERT_TRUE(waitUntil([&] { return out->done; }, 3000));
        EXPECT_TRUE(nota->statusSuccess());
        EXPECT_FALSE(nota->exception.peek());
    }
}


// A customer search opened from the panel goes over it (the panel hides until the page is left),
// and when the step and its panel are gone before the search answers, the answer touches neither:
// the search, the skip and its confirmation, the stepper closed, then the page closed.
TEST_F(StepNotaFiscalDialogTest, ThePanelHidesUnderTheSearchAndAStepGoneBeforeItAnswersIsLeftAlone)
{
    // The search page: a window of its own that answers when its button is pressed.
    QPointer<QPushButton> pagina;
    int salvos = 0;
    // The opener holds its own share of the counter, so the count remains valid for as long as any
    // copy of the opener lives.
    auto contador = std::make_shared<int>(0);
    StepNotaFiscalPaginas::Abrir abrir = [&pagina, contador](const QString&, const QVariantMap&) -> QCoro::Task<QVariant> {
        ++*contador;
        // Created without a parent, so closing the stepper cannot take the page along. The
        // QPointer outside lets the test find it and notice its deletion.
        auto* p = new QPushButton(QStringLiteral("Voltar"));
        p->setObjectName(QStringLiteral("pagina busca cliente"));
        pagina = p;
        p->show();
        // The search stays suspended here until the button is clicked. Everything below, up to the
        // closing of the stepper, happens during this wait.
        co_await qCoro(p, &QPushButton::clicked);
        co_return QVariant();
    };
    StepNotaFiscalTrail t;
    t.buscarCliente = StepNotaFiscalPaginas::buscarCliente(abrir, [&salvos](std::optional<VendaClienteDto>) -> QCoro::Task<void> {
        ++salvos;
        co_return;
    });
    auto nota = std::make_shared<StepNotaFiscal>(
        EnumModelo::NFe,
        [](bool) -> QCoro::Task<void> {
            // Both flags are true, so the error itself would allow searching for a customer as
            // well as editing one.
            throw ExcEmissaoNotaFiscal(
                std::make_exception_ptr(ClienteVendaNotaFiscalException(vendaFicticia(), QStringLiteral("NF-e"), true, true)));
            co_return;
        },
        StepNotaFiscal::EmissaoOffline{}, true, t, [] { return QStringLiteral("SP"); });
    auto out = startTask(StepperFinalizarNegociacaoDialog::show(&host, {nota}));
    ASSERT_TRUE(waitUntil([&] { return dialog() && nota->statusError(); }));
    // A QPointer turns null when the dialog is destroyed, which is how the test later sees that
    // the panel is gone.
    QPointer<StepperNegociacaoDialog> painel = dialog();
    // Editing is allowed by the error but missing from the menu, because this trail supplies only
    // the search.
    ASSERT_EQ(nota->opcoes(), (std::vector<Opcao>{Opcao::buscarCliente, Opcao::pularPasso}));
    // The trail's own button is what the panel drew: the search is started from it.
    auto* trail = painel->findChild<QWidget*>(QStringLiteral("btn opcoes nota fiscal"));
    ASSERT_TRUE(trail);
    // The trail button is passed as the origin, so the search starts from a widget inside the
    // panel that has to hide.
    detach(nota->executarOpcao(Opcao::buscarCliente, trail));
    ASSERT_TRUE(waitUntil([&] { return pagina != nullptr; }));
    EXPECT_FALSE(painel->isVisible()) << "the page goes over the panel";

    // A second action starts while the search is still suspended. It goes through the host, since
    // the panel is hidden by now.
    detach(nota->executarOpcao(Opcao::pularPasso, &host));
    QPushButton* confirmar = nullptr;
    // The search is repeated on whatever route is on top until the confirmation shows its button;
    // the pointer found last is the one clicked.
    ASSERT_TRUE(waitUntil([&] { return (confirmar = findIn<QPushButton>(top(), QStringLiteral("btn confirmar"))) != nullptr; }));
    confirmar->click();
    ASSERT_TRUE(waitUntil([&] { return out->done; }, 3000));
    // Only a weak reference is kept while the test drops its own shares. If the waiting search
    // still held the step, expired() below would be false.
    std::weak_ptr<StepNotaFiscal> passo = nota;
    nota.reset();
    out.reset();
    // The dialog may be destroyed some time after its task is done, so its end is waited for
    // rather than checked at once.
    ASSERT_TRUE(waitUntil([&] { return painel.isNull(); }, 3000));
    EXPECT_TRUE(passo.expired());

    // The page closes last: its answer reaches the search's own copy of the trail and nothing else.
    ASSERT_TRUE(pagina);
    // Resumes the search after the step and the panel are gone. The empty answer means no customer
    // was chosen, which saves the sale as it stands and accounts for the one save.
    pagina->click();
    settle();
    // The page has no parent to delete it, so the test does, after settle has let the resumed
    // search run to its end.
    delete pagina.data();
    EXPECT_EQ(salvos, 1);
    EXPECT_EQ(*contador, 1);
}

}  // namespace
