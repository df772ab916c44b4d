/*
 * Test fixture that wires a sale service to a fiscal note service whose web service addresses
 * point at a fake server, and fills the test database with the rows a sale needs. SetUp saves a
 * configuration first, then builds the note service, the fiscal sources around it and the sale
 * service on top. The callbacks capture the fixture and read its company data and synchronous flag
 * when they are called, so a test can change these after SetUp. The remaining helpers insert or
 * alter rows, build sample records and read results back.
 */
#include "venda_nota_fiscal_support.h"

#include "certano/src/certificate.h"
#include "fiskaro/src/repositories/nfe_repository.h"
#include "nota_fiscal_support.h"
#include "signer_support.h"

namespace venda_nf {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

void NotaVendaTest::SetUp()
{
    VendaDbTest::SetUp();
    NfeConfigDto c = nota_test::configCompleta(0);
    configs->save(c);

    fiskaro::NFeRepositoryOpcoes o;
    // The fake server's CA goes in as an extra trusted certificate, since its addresses are the
    // ones linha hands out.
    o.certificadosConfiaveisExtras = QByteArray::fromStdString(fake.caPem());
    NotaFiscalService::Dependencias d;
    d.configs = configs;
    d.conectividade = conexao;
    // The requested environment is ignored: linha answers with homologacao whichever one is asked
    // for.
    d.webService = NotaFiscalService::fabrica([this](EnumAmbiente, EnumModelo m) { return std::optional(linha(m)); }, o);
    // Waits requested through this hook return at once, so they add no real time to a test.
    d.esperar = [](std::chrono::milliseconds) {};
    d.console = [](const QString&) {};
    notas = std::make_shared<NotaFiscalService>(d);

    // Static, so the certificate is created once per process and shared by later tests; it also
    // lets the lambda below use it without a capture.
    static const Certificate certificado = assinex_test::a1();
    fiscal = VendaNotaFiscalFontes::locais(nullptr, [] { return std::optional<Certificate>(certificado); }, notas);
    fiscal->dadosEmpresa = [this] { return std::optional<DadosEmpresaDto>(empresa); };
    fiscal->webService = [this](EnumAmbiente, EnumModelo m) { return std::optional(linha(m)); };
    fiscal->versaoAplicativo = [] { return QStringLiteral("17.1.1"); };

    VendaService::Dependencias v;
    v.repository = vendas;
    v.fiscal = fiscal;
    service = std::make_unique<VendaService>(std::move(v));
}

// The base call must come first because the later updates need an existing row. An empty argument
// is stored as NULL, not as an empty string.
void NotaVendaTest::produto(const QString& id, const QString& ncm, const QString& csosn, const QString& cstPis)
{
    VendaDbTest::produto(id);
    alterarProduto(id, QStringLiteral("ncm"), ncm.isEmpty() ? QVariant() : QVariant(ncm));
    alterarProduto(id, QStringLiteral("cst_icms"), csosn.isEmpty() ? QVariant() : QVariant(csosn));
    alterarProduto(id, QStringLiteral("cst_pis_cofins"), cstPis.isEmpty() ? QVariant() : QVariant(cstPis));
}

// A placeholder can bind values but not a column name, so the name is placed in the SQL text and
// must be a real column of produto. An unknown id updates no rows.
void NotaVendaTest::alterarProduto(const QString& id, const QString& coluna, const QVariant& valor)
{
    db().execute(QStringLiteral("UPDATE produto SET %1 = ? WHERE id_produto = ?").arg(coluna), {valor, id});
}

void NotaVendaTest::codigoBarras(const QString& idProduto, const QString& codigo)
{
    // The key derives from the code: "789" gives "cb-789", so repeating a code repeats the key,
    // even for another product.
    db().execute(QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, codigo_barra, id_produto) VALUES (?, ?, ?)"),
                 {QStringLiteral("cb-") + codigo, codigo, idProduto});
}

void NotaVendaTest::ncm(const QString& codigo, double federal, double importados, double estadual, double municipal)
{
    db().execute(QStringLiteral("INSERT INTO ncm_config (id_ncm_config, sigla_estado, codigo_ncm, excecao, valor_tributos_nacional_federal, "
                                "valor_tributos_importados_federal, valor_tributos_estadual, valor_tributos_municipal) "
                                "VALUES (?, 'SP', ?, '', ?, ?, ?, ?)"),
                 {QStringLiteral("ncm-") + codigo, codigo, federal, importados, estadual, municipal});
}

// Dereferences the first row without a check, so a configuration must exist; SetUp saves one.
NfeConfigDto NotaVendaTest::config() const { return *configs->getFirst(); }

void NotaVendaTest::salvarConfig(const NfeConfigDto& c)
{
    // The update works on a copy, which leaves the caller's object unchanged.
    NfeConfigDto copia = c;
    configs->update(copia);
}

// Only the city depends on uf: "PR" gives id "cidade-PR", code 4106902 and Curitiba, while street,
// postal code and state registration stay the same. A state outside the table makes at() throw
// std::out_of_range.
DadosEmpresaDto NotaVendaTest::empresaPadrao(const QString& uf)
{
    static const std::map<QString, std::pair<int, QString>> kCapitais{
        {QStringLiteral("SP"), {3550308, QStringLiteral("São Paulo")}}, {QStringLiteral("PR"), {4106902, QStringLiteral("Curitiba")}},
        {QStringLiteral("RS"), {4314902, QStringLiteral("Porto Alegre")}}, {QStringLiteral("CE"), {2304400, QStringLiteral("Fortaleza")}},
        {QStringLiteral("MG"), {3106200, QStringLiteral("Belo Horizonte")}}};
    DadosEmpresaDto e;
    e.base.id = QStringLiteral("empresa-1");
    e.razaoSocial = QStringLiteral("EMPRESA TESTE LTDA");
    e.nome = QStringLiteral("Loja Teste");
    e.cpfCnpj = QStringLiteral("11.222.333/0001-81");
    e.inscricaoEstadual = QStringLiteral("110.042.490.114");
    e.fone = QStringLiteral("1133334444");
    e.endereco.logradouro = QStringLiteral("Rua das Flores");
    e.endereco.numero = QStringLiteral("100");
    e.endereco.bairro = QStringLiteral("Centro");
    e.endereco.cep = QStringLiteral("01001-000");
    CidadeDto cidade;
    cidade.base.id = QStringLiteral("cidade-") + uf;
    cidade.codigoCidade = kCapitais.at(uf).first;
    cidade.descricao = kCapitais.at(uf).second;
    cidade.siglaEstado = uf;
    e.endereco.cidade = cidade;
    return e;
}

VendaClienteDto NotaVendaTest::clienteCompleto(const QString& cpf, const QString& cnpj)
{
    VendaClienteDto c;
    c.nomeCliente = QStringLiteral("Maria Cliente");
    // An empty document number leaves its field untouched, so a customer can have either number,
    // both or neither.
    if (!cpf.isEmpty()) c.cpfCliente = cpf;
    if (!cnpj.isEmpty()) c.cnpjCliente = cnpj;
    EnderecoDto e;
    e.logradouro = QStringLiteral("Avenida Paulista");
    e.numero = QStringLiteral("1000");
    e.bairro = QStringLiteral("Bela Vista");
    e.cep = QStringLiteral("01310-100");
    CidadeDto cidade;
    cidade.codigoCidade = 3550308;
    cidade.descricao = QStringLiteral("São Paulo");
    cidade.siglaEstado = QStringLiteral("SP");
    e.cidade = cidade;
    c.endereco = e;
    c.emailCliente = QStringLiteral("maria@cliente.com.br");
    c.foneCliente = QStringLiteral("11987654321");
    return c;
}

// The state is fixed to SP even when the company comes from another one. The addresses and
// sincrono are read on each call.
NFeWebServiceConfigurationDto NotaVendaTest::linha(EnumModelo modelo) const
{
    NFeWebServiceConfigurationDto r;
    r.modelo = modelo;
    r.uf = QStringLiteral("SP");
    r.ambiente = EnumAmbiente::homologacao;
    r.versao = QStringLiteral("4.00");
    r.enderecoQrcode = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
    r.enderecoDanfe = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
    r.enderecoNfeAutorizacao = q(fake.url(test_support::FakeSefaz::Servico::autorizacao));
    r.enderecoNfeRetAutorizacao = q(fake.url(test_support::FakeSefaz::Servico::retAutorizacao));
    r.enderecoNfeConsulta = q(fake.url(test_support::FakeSefaz::Servico::consultaProtocolo));
    r.transmissaoSincrona = sincrono;
    return r;
}

// Returns the sale as reloaded from the repository, not the object passed in, so checks see what
// was persisted. The id is read after the save, and the row must be found.
VendaDto NotaVendaTest::salvar(VendaDto v)
{
    vendas->save(v);
    return *vendas->getById(v.base.id);
}

// Yields an empty string when the note holds no sent XML.
QString NotaVendaTest::xml(const NotaFiscalDto& nota) const { return QString::fromUtf8(nota.autorizacao.xmlEnviado.value_or(QByteArray())); }

}  // namespace venda_nf
