/*
 * Checks suppliers from the service down to the table and up to the form. The service tests save
 * through FornecedorService and read back with the city joined in, first locally and then with a
 * fake server that has to accept a record before it is stored. Search, ordering and the city
 * clean-up before saving are tested on plain DTOs. The last test drives the real window by
 * keyboard through the create, reopen and delete cycle, waiting after each navigation because
 * pages change asynchronously.
 */
#include <QLineEdit>
#include <QToolButton>

#include "app_module.h"
#include "cliente_fixture.h"
#include "component_test.h"
#include "modules/cidade/endereco/endereco_widget.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/fornecedor/controllers/fornecedor_busca_controller.h"
#include "modules/fornecedor/controllers/fornecedor_cadastro_controller.h"
#include "modules/fornecedor/pages/fornecedor_cadastro_page.h"
#include "root_view.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/form/telefone_form_field_widget.h"

namespace {

// The address is filled only when a city id is given, and that city carries nothing but the id.
// Any city name a test reads back therefore comes from the city table.
FornecedorDto fornecedor(const QString& nome, const QString& cpfCnpj, std::optional<QString> ie = std::nullopt,
                         std::optional<QString> idCidade = std::nullopt)
{
    FornecedorDto f = FornecedorFactory::newDto();
    f.nomeFantasia = nome;
    f.razaoSocial = nome + QStringLiteral(" Ltda");
    f.cpfCnpj = cpfCnpj;
    f.inscricaoEstadual = std::move(ie);
    if (idCidade) {
        EnderecoDto e;
        e.logradouro = QStringLiteral("Rua Um");
        CidadeDto c;
        c.base.id = idCidade;
        e.cidade = c;
        f.endereco = e;
    }
    return f;
}

// The server's side of the supplier endpoint: records what came and answers with a copy whose
// city holds only the id, as the server does.
class ServidorFornecedores : public IFornecedorSincService {
public:
    FornecedorDto post(const FornecedorDto& f) override { return responder(QStringLiteral("POST"), f); }
    FornecedorDto put(const FornecedorDto& f) override { return responder(QStringLiteral("PUT"), f); }
    QStringList chamadas;
    bool falhar = false;

private:
    // The DTO is taken by value, so changing the answer leaves the caller's object alone. What the
    // caller sent and what the server answered stay distinguishable.
    FornecedorDto responder(const QString& metodo, FornecedorDto f)
    {
        // Recorded before the failure check, so a refused call is in the list too.
        chamadas << metodo + QLatin1Char(' ') + f.nomeFantasia.value_or(QString());
        if (falhar) throw AppException(QStringLiteral("Servidor indisponível"));
        // The suffix marks the server's copy. Finding it in the table proves that the answer was
        // stored and not the DTO that was sent.
        f.razaoSocial = f.razaoSocial.value_or(QString()) + QStringLiteral(" (servidor)");
        if (f.endereco && f.endereco->cidade) {
            CidadeDto soId;
            soId.base.id = f.endereco->cidade->base.id;
            f.endereco->cidade = soId;
        }
        return f;
    }
};

// Gives the message of the AppException thrown by fn, or an empty string when it succeeds. Other
// exception types pass through and fail the test.
QString mensagem(const std::function<void()>& fn)
{
    try {
        fn();
        return {};
    } catch (const AppException& e) {
        return e.message();
    }
}

class FornecedorTest : public ClienteFixture {
protected:
    void TearDown() override
    {
        // The context is installed through a static call, so it is cleared here to keep a test
        // that turned the central base on from affecting the next one.
        BaseCentralizadaContext::install(nullptr);
        ClienteFixture::TearDown();
    }
    // Built without a server service. The test with the central base on relies on this for its
    // first refusal, then builds a second service with the fake server.
    FornecedorService service;
};

}  // namespace

TEST_F(FornecedorTest, ListaComACidadeDoMaisAntigoAoMaisNovo)
{
    // Saved as Beta, Alfa, Gama but dated March, January and February. The expected Alfa, Gama,
    // Beta therefore matches neither the order of saving nor the alphabet, only the creation date.
    for (auto [nome, criado, cidade] : {std::tuple{"Beta", "2024-03-01T08:00:00", "sbo"}, std::tuple{"Alfa", "2024-01-01T08:00:00", "campinas"},
                                        std::tuple{"Gama", "2024-02-01T08:00:00", ""}}) {
        // All three share one document, so the name doubles as the state registration. Equal
        // registrations would be refused as duplicates.
        FornecedorDto f = fornecedor(QString::fromUtf8(nome), QStringLiteral("11222333000181"), QString::fromUtf8(nome),
                                     *cidade ? std::optional<QString>(QString::fromLatin1(cidade)) : std::nullopt);
        service.saveOrUpdate(f);
        // The date is written straight to the table because the saves run moments apart and would
        // not give the chosen order.
        db().execute(QStringLiteral("UPDATE fornecedor SET data_hora_criado = ? WHERE id_fornecedor = ?"),
                     {QString::fromLatin1(criado), *f.base.id});
    }
    // Delta has no registration, so it is accepted with the same document. Once deleted it must be
    // missing from getAll, which leaves three.
    FornecedorDto apagado = fornecedor(QStringLiteral("Delta"), QStringLiteral("11222333000181"));
    service.saveOrUpdate(apagado);
    service.deleteRecord(apagado);

    const std::vector<FornecedorDto> todos = service.getAll();
    ASSERT_EQ(todos.size(), 3u);
    EXPECT_EQ(todos[0].nomeFantasia, QStringLiteral("Alfa"));
    EXPECT_EQ(todos[1].nomeFantasia, QStringLiteral("Gama"));
    EXPECT_EQ(todos[2].nomeFantasia, QStringLiteral("Beta"));
    // Stops the test here if the join gave no city, since the next lines dereference it.
    ASSERT_TRUE(todos[0].endereco && todos[0].endereco->cidade);
    EXPECT_EQ(todos[0].endereco->cidade->descricao, QStringLiteral("Campinas"));
    // The saved DTO held only the city id, so the name and this code can only come from the join.
    EXPECT_EQ(todos[0].endereco->cidade->codigoCidade, 3509502);
    EXPECT_EQ(todos[0].endereco->logradouro, QStringLiteral("Rua Um"));
    EXPECT_FALSE(todos[1].endereco->cidade.has_value());
    EXPECT_EQ(todos[2].endereco->cidade->siglaEstado, QStringLiteral("SP"));

    // Exact text only: the formatted CNPJ is not the stored digits.
    FornecedorRepositoryLocal repo;
    EXPECT_TRUE(repo.getByCpfCnpj(QStringLiteral("11222333000181")).has_value());
    EXPECT_FALSE(repo.getByCpfCnpj(QStringLiteral("11.222.333/0001-81")).has_value());
}

TEST_F(FornecedorTest, RegrasAntesDeGravar)
{
    struct Caso {
        std::optional<QString> nome, razao;
        QString documento;
        QString esperado;
    };
    // The first row lacks both names and still gets the trade name message, which fixes the order
    // of the checks. "../-" counts as a missing document because it has punctuation but no digits.
    const std::vector<Caso> casos{
        {QStringLiteral("   "), QString(), QStringLiteral("11222333000181"), QStringLiteral("Informe o nome fantasia do fornecedor.")},
        {std::nullopt, QStringLiteral("Razão"), QStringLiteral("11222333000181"), QStringLiteral("Informe o nome fantasia do fornecedor.")},
        {QStringLiteral("Loja"), QStringLiteral(" "), QStringLiteral("11222333000181"), QStringLiteral("Informe a razão social do fornecedor.")},
        {QStringLiteral("Loja"), QStringLiteral("Loja Ltda"), QStringLiteral("../-"), QStringLiteral("Informe o CPF/CNPJ do fornecedor.")},
    };
    for (const Caso& c : casos) {
        FornecedorDto f = FornecedorFactory::newDto();
        f.nomeFantasia = c.nome;
        f.razaoSocial = c.razao;
        f.cpfCnpj = c.documento;
        EXPECT_EQ(mensagem([&] { service.saveOrUpdate(f); }), c.esperado);
        // A refused save must leave the DTO new, so that a corrected retry is still an insert.
        EXPECT_TRUE(f.base.isNew());
    }
    EXPECT_EQ(contar(QStringLiteral("fornecedor")), 0);

    // The same document with the same state registration (blanks aside) is one supplier too many;
    // without a registration it never conflicts, and a supplier never conflicts with itself.
    FornecedorDto a = fornecedor(QStringLiteral("A"), QStringLiteral("11222333000181"), QStringLiteral("123"));
    service.saveOrUpdate(a);
    FornecedorDto semIe = fornecedor(QStringLiteral("B"), QStringLiteral("11222333000181"));
    EXPECT_EQ(mensagem([&] { service.saveOrUpdate(semIe); }), QString());
    // Blanks sit before the document and after the registration. The pair is still found equal to
    // "11222333000181" with "123", so both are trimmed before comparing.
    FornecedorDto mesmaIe = fornecedor(QStringLiteral("C"), QStringLiteral(" 11222333000181"), QStringLiteral("123 "));
    EXPECT_EQ(mensagem([&] { service.saveOrUpdate(mesmaIe); }), QStringLiteral("Já existe um fornecedor cadastrado com este CPF/CNPJ."));
    EXPECT_TRUE(mesmaIe.base.isNew());
    // This supplier is already stored, so the save is an update, and the duplicate check must skip
    // its own row.
    a.fone = QStringLiteral("(19) 3333-4444");
    EXPECT_EQ(mensagem([&] { service.saveOrUpdate(a); }), QString());
}

// A city a live supplier uses cannot go: the supplier would be read without it and lose it.
TEST_F(FornecedorTest, CidadeEmUsoPorFornecedorNaoSaiEDepoisSai)
{
    FornecedorDto f = fornecedor(QStringLiteral("Sul"), QStringLiteral("11222333000181"), std::nullopt, QStringLiteral("sbo"));
    service.saveOrUpdate(f);
    CidadeService cidades;
    CidadeDto sbo = *cidades.getById(QStringLiteral("sbo"));
    EXPECT_EQ(mensagem([&] { cidades.deleteRecord(sbo); }), QStringLiteral("Há fornecedor(es) utilizando esta cidade."));
    // Read again so that the later deletion starts from the stored city and not from the object
    // the refused call worked on.
    sbo = *cidades.getById(QStringLiteral("sbo"));
    ASSERT_EQ(service.getById(f.base.id)->endereco->cidade->descricao, QStringLiteral("Santa Bárbara dOeste"));

    // Only live suppliers hold a city. Once this one is marked deleted, the same city can go.
    service.deleteRecord(f);
    EXPECT_EQ(mensagem([&] { cidades.deleteRecord(sbo); }), QString());
    EXPECT_FALSE(cidades.getById(QStringLiteral("sbo")).has_value());
}

TEST_F(FornecedorTest, ComABaseAtivaOServidorVemPrimeiro)
{
    ativarBase(true);
    FornecedorDto semServico = fornecedor(QStringLiteral("Norte"), QStringLiteral("11222333000181"));
    // With the central base on, a service that has no server to send to must refuse the save and
    // not fall back to a local one.
    EXPECT_FALSE(mensagem([&] { service.saveOrUpdate(semServico); }).isEmpty());
    EXPECT_EQ(contar(QStringLiteral("fornecedor")), 0);

    auto servidor = std::make_shared<ServidorFornecedores>();
    FornecedorService ligado(std::make_shared<FornecedorRepositoryLocal>(), servidor);
    servidor->falhar = true;
    FornecedorDto f = fornecedor(QStringLiteral("Norte"), QStringLiteral("11222333000181"), std::nullopt, QStringLiteral("campinas"));
    // The server is asked before the local write, so its refusal leaves the table empty and the
    // DTO new. That is why the retry below goes out as a POST again.
    EXPECT_EQ(mensagem([&] { ligado.saveOrUpdate(f); }), QStringLiteral("Servidor indisponível"));
    EXPECT_EQ(contar(QStringLiteral("fornecedor")), 0);

    servidor->falhar = false;
    ligado.saveOrUpdate(f);
    // The same DTO is saved twice on purpose: the first call creates it, and the second finds it
    // no longer new and sends a PUT.
    ligado.saveOrUpdate(f);
    // A deletion is a change that sets the deletion date, so it reaches the server as a PUT as
    // well.
    ligado.deleteRecord(f);
    // The refused first call, then the save, the change and the deletion.
    EXPECT_EQ(servidor->chamadas, QStringList({QStringLiteral("POST Norte"), QStringLiteral("POST Norte"), QStringLiteral("PUT Norte"),
                                               QStringLiteral("PUT Norte")}));
    // The second argument lets the lookup return a deleted record, which the checks below need.
    const auto gravado = ligado.getById(f.base.id, true);
    ASSERT_TRUE(gravado);
    EXPECT_TRUE(gravado->base.dataHoraDeletado.has_value());
    EXPECT_TRUE(gravado->razaoSocial->endsWith(QStringLiteral("(servidor)")));
    // Only the id came back; the join gives the whole city.
    EXPECT_EQ(gravado->endereco->cidade->descricao, QStringLiteral("Campinas"));
}

// Every word narrows: names without accents, document digits, the phone as stored.
TEST(FornecedorBuscaTest, BuscaPorPalavras)
{
    auto f = [](const char* id, const QString& nome, const QString& razao, const QString& doc, std::optional<QString> fone) {
        FornecedorDto r;
        r.base.id = QString::fromLatin1(id);
        r.nomeFantasia = nome;
        r.razaoSocial = razao;
        r.cpfCnpj = doc;
        r.fone = std::move(fone);
        return r;
    };
    // The rows overlap on purpose. "123" is in the company name of 1 and in the phones of 2 and 3,
    // and "0001" is in the documents of 1 and 3, so only combining the words singles out a row.
    std::vector<FornecedorDto> lista{
        f("1", QStringLiteral("Açougue Bom"), QStringLiteral("Carnes 123 Ltda"), QStringLiteral("11222333000181"), std::nullopt),
        f("2", QStringLiteral("Padaria"), QStringLiteral("Pães Ltda"), QStringLiteral("52998224725"), QStringLiteral("(19) 98123-4567")),
        f("3", QStringLiteral("Acougue Sul"), QStringLiteral("Sul Ltda"), QStringLiteral("99888777000100"), QStringLiteral("(11) 3333-1234")),
    };
    FornecedorBuscaController c(nullptr);
    // Joins the ids in the order returned, so each case checks the order of the results as well as
    // which rows match.
    auto ids = [&](const QString& texto) {
        QStringList out;
        for (const auto& r : c.where(lista, texto)) out << *r.base.id;
        return out.join(QLatin1Char(','));
    };
    // Each word may match in a different field, but all words must match: "ltda xyz" finds nothing
    // although every row has "Ltda". "11.222.333/0001" is reduced to digits before it is compared
    // with the document, while "(19)" matches the phone with its brackets.
    const std::vector<std::pair<QString, QString>> casos{
        {QStringLiteral(""), QStringLiteral("1,2,3")},
        {QStringLiteral("  "), QStringLiteral("1,2,3")},
        {QStringLiteral("açougue"), QStringLiteral("1,3")},
        {QStringLiteral("ACOUGUE"), QStringLiteral("1,3")},
        {QStringLiteral("paes"), QStringLiteral("2")},
        {QStringLiteral("acougue 123"), QStringLiteral("1,3")},  // razão social of 1, phone of 3
        {QStringLiteral("acougue  bom"), QStringLiteral("1")},
        {QStringLiteral("11.222.333/0001"), QStringLiteral("1")},
        {QStringLiteral("(19)"), QStringLiteral("2")},
        {QStringLiteral("sul 0001"), QStringLiteral("3")},
        {QStringLiteral("ltda xyz"), QString()},
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(ids(texto), esperado) << texto.toStdString();

    // Sorts in place and ignores accents. By plain character codes "ç" comes after "c", which
    // would put "Açougue Bom" behind "Acougue Sul".
    FornecedorBuscaController::ordenar(lista);
    EXPECT_EQ(*lista[0].base.id, QStringLiteral("1"));  // "açougue bom" < "acougue sul"
    EXPECT_EQ(*lista[2].base.id, QStringLiteral("2"));
}

TEST(FornecedorCadastroControllerTest, CidadeSemIdOuNomeSai)
{
    struct Caso {
        std::optional<QString> id, nome;
        bool fica;
    };
    // A city survives only with both an id and a name. An id of one blank counts as missing, just
    // like an absent one.
    for (const Caso& c : {Caso{QStringLiteral("campinas"), QStringLiteral("Campinas"), true}, Caso{std::nullopt, QStringLiteral("Campinas"), false},
                          Caso{QStringLiteral(" "), QStringLiteral("Campinas"), false}, Caso{QStringLiteral("campinas"), QString(), false},
                          Caso{QStringLiteral("campinas"), std::nullopt, false}}) {
        FornecedorDto f;
        EnderecoDto e;
        CidadeDto cidade;
        cidade.base.id = c.id;
        cidade.descricao = c.nome;
        e.cidade = cidade;
        f.endereco = e;
        // Only the city is dropped; the address around it stays, or this dereference would fail.
        EXPECT_EQ(FornecedorCadastroController::paraSalvar(f).endereco->cidade.has_value(), c.fica);
    }
}

// From the settings hub: the empty list, a supplier typed by keyboard alone, the list told, and
// an unchanged form that closes without writing.
class FornecedorRotasTest : public ClienteFixture {
protected:
    void SetUp() override
    {
        ClienteFixture::SetUp();
        // The error beep is replaced with a function that does nothing, because the test triggers
        // a validation error on purpose. TearDown puts the handler back to null.
        UiSound::setBeepErrorHandler([] {});
        view.start(std::make_shared<AppModule>(), QSize(1280, 720));
        settle();
    }
    void TearDown() override
    {
        view.stop();
        UiSound::setBeepErrorHandler(nullptr);
        ClienteFixture::TearDown();
    }
    void shots(const QString& name)
    {
        // The large size comes last, so the window is back at the 1280 by 720 it started with when
        // the test goes on.
        for (QSize tamanho : {QSize(400, 480), QSize(1280, 720)}) {
            view.window.resize(tamanho);
            settle();
            view.shot(name + QStringLiteral("_%1").arg(tamanho.width()), workDir());
        }
    }
    // Returns null when the current page is of another type, so it also serves as the condition to
    // wait for. Ask again after each navigation, since the page may be a different object.
    template <typename P>
    P* pagina() { return dynamic_cast<P*>(view.router().currentPage()); }
    RootView view;
};

TEST_F(FornecedorRotasTest, CadastroPeloTecladoEFormularioIntocado)
{
    EXPECT_TRUE(DashboardModule::rotaExiste(QStringLiteral("/configuracoes/fornecedor/")));
    startTask(view.router().push(QStringLiteral("/configuracoes/fornecedor/")));
    auto* lista = pagina<DefaultList<FornecedorDto>>();
    ASSERT_NE(lista, nullptr);
    // The list loads asynchronously; the button is used only after the body reports that it is
    // empty.
    ASSERT_TRUE(waitUntil([&] { return lista->bodyState() == QStringLiteral("empty"); }));
    ASSERT_TRUE(lista->fab() && lista->fab()->isVisible());
    lista->fab()->click();
    ASSERT_TRUE(waitUntil([&] { return pagina<FornecedorCadastroPage>() != nullptr; }));
    auto* form = pagina<FornecedorCadastroPage>();
    // Keyboard focus needs an active window. Without this wait focusWidget() could be null and the
    // key events would have no target.
    view.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view.window));
    settle();

    form->nomeFantasia()->edit()->setFocus();
    // Types into whatever has the focus and presses Return, which moves to the next field. The
    // focus is looked up for each call, so a wrong tab order sends the text to the wrong field and
    // the checks below fail.
    auto digitar = [](const QString& t) {
        QTest::keyClicks(QApplication::focusWidget(), t);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    digitar(QStringLiteral("Distribuidora Sul"));
    EXPECT_EQ(QApplication::focusWidget(), form->razaoSocial()->edit());
    digitar(QStringLiteral("Sul Alimentos Ltda"));
    digitar(QStringLiteral("11222333000181"));
    EXPECT_EQ(form->cpfCnpj()->text(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(QApplication::focusWidget(), form->ie()->edit());
    // The registration is optional: Return alone moves on to the phone.
    digitar(QString());
    EXPECT_EQ(QApplication::focusWidget(), form->fone()->edit());
    // Nine digits are one short of a phone number, so the form is refused and the WhatsApp button
    // stays hidden. The "0" typed below makes ten, and the button appears.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("199812345"));
    EXPECT_FALSE(form->fone()->whatsappButton()->isVisible());
    EXPECT_FALSE(form->form().validate());
    EXPECT_EQ(form->fone()->errorText(), QStringLiteral("Telefone inválido"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0"));
    EXPECT_TRUE(form->fone()->whatsappButton()->isVisible());
    shots(QStringLiteral("fornecedor_form"));
    // Tabs until the save button has the focus, without assuming how many fields lie between. The
    // limit of 30 turns an unreachable button into a failed check and not an endless loop.
    for (int i = 0; i < 30 && QApplication::focusWidget() != form->salvarButton(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->salvarButton());
    // Space presses the focused button, so the whole form is completed without the mouse.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return pagina<DefaultList<FornecedorDto>>() != nullptr && !ModalRoute::top(); }, 5000));

    lista = pagina<DefaultList<FornecedorDto>>();
    ASSERT_EQ(lista->shown().size(), 1u);
    EXPECT_EQ(lista->shown()[0].nomeFantasia, QStringLiteral("Distribuidora Sul"));
    shots(QStringLiteral("fornecedores_lista"));
    // Read through a fresh service, so these checks see the table and not what the list has in
    // memory.
    const auto salvo = FornecedorService().getAll();
    ASSERT_EQ(salvo.size(), 1u);
    // The form shows the punctuated document but the table holds only digits; the exact lookup by
    // document depends on that.
    EXPECT_EQ(salvo[0].cpfCnpj, QStringLiteral("11222333000181"));
    EXPECT_EQ(salvo[0].inscricaoEstadual, std::nullopt);
    EXPECT_EQ(salvo[0].fone, QStringLiteral("(19) 98123450"));
    // Kept as the reference for the next step, where saving an untouched form must leave this time
    // as it is.
    const QVariant alterado = db().scalar(QStringLiteral("SELECT data_hora_ultima_alteracao FROM fornecedor"));

    // Opened and saved untouched: closed, nothing written.
    lista->tapRow(0);
    ASSERT_TRUE(waitUntil([&] { return pagina<FornecedorCadastroPage>() != nullptr; }));
    form = pagina<FornecedorCadastroPage>();
    EXPECT_EQ(form->cpfCnpj()->text(), QStringLiteral("11.222.333/0001-81"));
    form->salvarButton()->click();
    ASSERT_TRUE(waitUntil([&] { return pagina<DefaultList<FornecedorDto>>() != nullptr && !ModalRoute::top(); }, 5000));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT data_hora_ultima_alteracao FROM fornecedor")), alterado);

    // Deleted from its form: the row goes from the open list.
    pagina<DefaultList<FornecedorDto>>()->tapRow(0);
    ASSERT_TRUE(waitUntil([&] { return pagina<FornecedorCadastroPage>() != nullptr; }));
    // Deletion is started on the controller directly. The returned handle tells when the task is
    // done and whether it failed, so an error is checked separately from the page change.
    auto r = startTask(pagina<FornecedorCadastroPage>()->controller().deleteRecord());
    ASSERT_TRUE(waitUntil([&] { return r->done && pagina<DefaultList<FornecedorDto>>() != nullptr; }, 5000));
    EXPECT_FALSE(r->error);
    EXPECT_TRUE(pagina<DefaultList<FornecedorDto>>()->shown().empty());
    // The row itself stays with a deletion date, so only the live ones are counted.
    EXPECT_EQ(contar(QStringLiteral("fornecedor WHERE data_hora_deletado IS NULL")), 0);
}
