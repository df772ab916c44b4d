/*
 * Exercises the customer store and the customer snapshot of a sale by converting them to and from
 * DTOs, with no database set up. A saved customer is loaded with fromDto, edited through its
 * address stores and read back with toDto, which also returns the deleted addresses that
 * enderecos() hides. The sale side is covered both ways: a sale customer becomes a new customer,
 * and a customer DTO becomes a sale snapshot. The tests build their own stores, so nothing passes
 * from one to the next.
 */
#include <gtest/gtest.h>

#include "modules/cliente/stores/cliente_store.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "shared/exceptions/app_exception.h"

namespace {

// The creation date makes the address look saved, unlike one added during an edit. The name also
// forms the street, so "Loja" gives "Rua Loja", which the snapshot test reads to tell which
// address was taken.
ClienteEnderecoDto enderecoSalvo(const char* id, const QString& nome, bool principal)
{
    EnderecoDto e;
    e.logradouro = QStringLiteral("Rua ") + nome;
    CidadeDto c;
    c.base.id = QStringLiteral("campinas");
    c.descricao = QStringLiteral("Campinas");
    c.siglaEstado = QStringLiteral("SP");
    e.cidade = c;
    BaseDtoFields base;
    base.id = QString::fromLatin1(id);
    base.dataHoraCriado = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
    return ClienteEnderecoDto(base, e, principal, QStringLiteral("c1"), nome);
}

ClienteDto clienteSalvo()
{
    ClienteDto c;
    c.base.id = QStringLiteral("c1");
    c.base.dataHoraCriado = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
    c.nome = QStringLiteral("Ana");
    // The order matters: tests reach these by index, with the principal "Casa" at 0 and "Loja" at
    // 1.
    c.clienteEnderecos = {enderecoSalvo("e1", QStringLiteral("Casa"), true), enderecoSalvo("e2", QStringLiteral("Loja"), false)};
    return c;
}

}  // namespace

TEST(ClienteStoreTest, DocumentGoesAsCpfOrCnpjPunctuatedAndAnIncompleteOneIsKeptNotDropped)
{
    struct Case {
        std::optional<QString> digitado;
        std::optional<QString> cpf;
        std::optional<QString> cnpj;
        bool pessoaFisica;
    };
    // The number of digits picks the field, not validity: the 8 digits of "529.982.24" stay a CPF,
    // while the 12 of "11.222.333/0001" already count as a CNPJ. Incomplete text keeps its
    // punctuation as typed; bare complete digits gain it.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, true},
        {QStringLiteral("  "), std::nullopt, std::nullopt, true},
        {QStringLiteral("529.982.247-25"), QStringLiteral("529.982.247-25"), std::nullopt, true},
        {QStringLiteral("52998224725"), QStringLiteral("529.982.247-25"), std::nullopt, true},
        {QStringLiteral("11.222.333/0001-81"), std::nullopt, QStringLiteral("11.222.333/0001-81"), false},
        {QStringLiteral("11222333000181"), std::nullopt, QStringLiteral("11.222.333/0001-81"), false},
        {QStringLiteral("529.982.24"), QStringLiteral("529.982.24"), std::nullopt, true},
        {QStringLiteral("11.222.333/0001"), std::nullopt, QStringLiteral("11.222.333/0001"), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.digitado.value_or(QStringLiteral("<null>")).toStdString());
        ClienteStore store;
        store.setNome(QStringLiteral("Ana"));
        store.setCnpjOuCpf(k.digitado);
        const ClienteDto dto = store.toDto();
        EXPECT_EQ(dto.cpf, k.cpf);
        EXPECT_EQ(dto.cnpj, k.cnpj);
        // The simple DTO has to split the document the same way as the full one.
        EXPECT_EQ(store.toSimpleDto().cpf, k.cpf);
        EXPECT_EQ(store.toSimpleDto().cnpj, k.cnpj);
        EXPECT_EQ(store.isPessoaFisica(), k.pessoaFisica);
    }
}

TEST(ClienteStoreTest, FromDtoShowsTheCnpjBeforeTheCpfAndKeepsDeletedAddressesMarked)
{
    ClienteDto c = clienteSalvo();
    c.cpf = QStringLiteral("529.982.247-25");
    c.cnpj = QStringLiteral("");
    c.clienteEnderecos[1].base.dataHoraDeletado = QDateTime(QDate(2026, 2, 1), QTime(9, 0));
    ClienteStore store;
    store.fromDto(c);
    EXPECT_EQ(store.cnpjOuCpf.peek(), QStringLiteral("529.982.247-25"));
    EXPECT_EQ(store.enderecos().size(), 1u);
    EXPECT_EQ(store.toDto().clienteEnderecos.size(), 2u);
    EXPECT_EQ(store.toDto().clienteEnderecos[1].base.dataHoraDeletado, c.clienteEnderecos[1].base.dataHoraDeletado);
    EXPECT_EQ(store.base.id, QStringLiteral("c1"));

    // The store has one document field for both kinds. With both filled, the CNPJ takes it and
    // toDto gives no CPF.
    c.cnpj = QStringLiteral("11.222.333/0001-81");
    ClienteStore ambos;
    ambos.fromDto(c);
    EXPECT_EQ(ambos.cnpjOuCpf.peek(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_FALSE(ambos.toDto().cpf);
    EXPECT_EQ(ambos.toDto().cnpj, QStringLiteral("11.222.333/0001-81"));
}

TEST(ClienteStoreTest, DeletingThePrincipalSelectedAddressHandsBothRolesOn)
{
    ClienteStore store;
    store.fromDto(clienteSalvo());
    auto casa = store.enderecos()[0];
    auto loja = store.enderecos()[1];
    casa->setSelecionado(true);
    EXPECT_EQ(store.enderecoClienteSelecionado(), casa);

    // "Casa" is both principal and selected here, so its deletion has to pass two roles to "Loja",
    // the only live address left.
    store.deleteEndereco(casa);
    EXPECT_TRUE(casa->deletado());
    EXPECT_FALSE(casa->principal.peek());
    EXPECT_TRUE(loja->principal.peek());
    EXPECT_EQ(store.enderecoClienteSelecionado(), loja);
    // The deleted address stays in the inner list so that toDto can carry its deletion date.
    EXPECT_EQ(store._enderecos.size(), 2u);

    // One added in this edit leaves no trace; the last one leaves no principal.
    auto nova = std::make_shared<ClienteEnderecoStore>(BaseStoreFields(), nullptr, store.base.id, QStringLiteral("Nova"), false);
    store.adicionarEndereco(nova);
    // This address has default base fields and so no creation date; it is removed outright instead
    // of marked, and the DTO stays at the two saved addresses.
    store.deleteEndereco(nova);
    EXPECT_EQ(store.toDto().clienteEnderecos.size(), 2u);
    store.deleteEndereco(loja);
    EXPECT_TRUE(store.enderecos().empty());
    EXPECT_FALSE(loja->principal.peek());
}

TEST(ClienteStoreTest, ASelectedAddressThatIsNotPrincipalHandsItsSelectionToNobody)
{
    ClienteStore store;
    store.fromDto(clienteSalvo());
    auto loja = store.enderecos()[1];
    loja->setSelecionado(true);
    // "Casa" is still live and principal, yet the selection is not moved to it. Only deleting the
    // principal hands the selection on.
    store.deleteEndereco(loja);
    EXPECT_FALSE(store.enderecoClienteSelecionado());
    EXPECT_TRUE(store.enderecos()[0]->principal.peek());
}

TEST(ClienteStoreTest, ASaleCustomerBecomesANewCustomerSharingTheSaleAddress)
{
    // No id means the sale customer is not registered yet, which the conversion to a new customer
    // requires.
    VendaClienteStore venda(std::nullopt, QString());
    venda.nome = QStringLiteral("Caio");
    venda.cpf = QStringLiteral("529.982.247-25");
    venda.fone = QStringLiteral("(19) 99999-0000");
    ClienteStore semEndereco;
    semEndereco.fromNovoVendaClienteStore(&venda);
    EXPECT_TRUE(semEndereco._enderecos.items().empty());
    EXPECT_EQ(semEndereco.cnpjOuCpf.peek(), QStringLiteral("529.982.247-25"));

    auto endereco = std::make_shared<EnderecoStore>();
    venda.endereco = endereco;
    ClienteStore store;
    store.fromNovoVendaClienteStore(&venda);
    ASSERT_EQ(store.enderecos().size(), 1u);
    auto principal = store.enderecos()[0];
    EXPECT_EQ(principal->nome.peek(), QStringLiteral("Principal"));
    EXPECT_TRUE(principal->principal.peek());
    EXPECT_EQ(principal->idCliente.peek(), store.base.id);
    EXPECT_FALSE(principal->base.dataHoraCriado);
    auto cidade = std::make_unique<CidadeStore>();
    cidade->descricao = QStringLiteral("Campinas");
    // The city is set through the customer and read through the sale's own pointer below, which
    // holds only while both share one address object. A copy would break this.
    principal->setCidade(std::move(cidade));
    EXPECT_EQ(endereco->cidade.peek()->descricao.peek(), QStringLiteral("Campinas")) << "the sale sees it";
    EXPECT_EQ(store.toDto().fone, QStringLiteral("(19) 99999-0000"));

    // With an id the customer is already registered, so the conversion must throw before it fills
    // anything; the name is still unset afterwards.
    venda.id = QStringLiteral("c1");
    ClienteStore registrado;
    try {
        registrado.fromNovoVendaClienteStore(&venda);
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Operação inválida para cliente já cadastrado."));
    }
    EXPECT_FALSE(registrado.nome.peek());
}

TEST(VendaClienteStoreTest, SnapshotTakesTheChosenAddressElseThePrincipalLiveOne)
{
    ClienteDto c = clienteSalvo();
    c.cpf = QStringLiteral("529.982.247-25");
    c.email = QStringLiteral("ana@x.com");
    struct Case {
        const char* what;
        std::optional<QString> pedido;
        bool principalDeletado;
        std::optional<QString> tomado;
    };
    const Case cases[] = {
        {"the chosen one", QStringLiteral("e2"), false, QStringLiteral("e2")},
        {"unknown id: the principal", QStringLiteral("x"), false, QStringLiteral("e1")},
        {"none asked: the principal", std::nullopt, false, QStringLiteral("e1")},
        {"principal deleted: none", std::nullopt, true, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ClienteDto d = c;
        // Only the copy is changed, so the other cases and the nameless customer below still start
        // from a live principal.
        if (k.principalDeletado) d.clienteEnderecos[0].base.dataHoraDeletado = QDateTime::currentDateTime();
        auto s = VendaClienteStoreFactory::fromClienteDto(d, k.pedido);
        EXPECT_EQ(s->id, QStringLiteral("c1"));
        EXPECT_EQ(s->cpf.peek(), QStringLiteral("529.982.247-25"));
        EXPECT_EQ(s->email.peek(), QStringLiteral("ana@x.com"));
        EXPECT_EQ(s->idEnderecoSelecionado.peek(), k.tomado);
        EXPECT_EQ(static_cast<bool>(s->endereco.peek()), k.tomado.has_value());
        // The address is dereferenced only where one is expected; in the last case it is null.
        if (k.tomado == QStringLiteral("e2")) EXPECT_EQ(s->endereco.peek()->logradouro.peek(), QStringLiteral("Rua Loja"));
    }
    // A customer without a name cannot become a snapshot, even though its document and addresses
    // are in order.
    ClienteDto semNome = c;
    semNome.nome.reset();
    EXPECT_THROW(VendaClienteStoreFactory::fromClienteDto(semNome), AppException);
}
