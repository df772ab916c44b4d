// fiscal_samples OUTDIR: writes the fiscal documents of a fixed sample company (São Paulo,
// homologation), signed with a test A1 certificate made on the spot, as the exact bytes the system
// stores and sends. The notes come from sales saved in a scratch database and built by the sale
// service, issued at the project's fake authority: each as the sent batch, the bare NFe and the
// authorised nfeProc. Beside them the test CA (the only trust anchor) and the certificate chain,
// for checks with outside tools.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "amostras_fiscais.h"
#include "assinex/src/signature_helper.h"
#include "certano/src/certificate.h"
#include "enderecos_sefaz.h"
#include "fake_sefaz.h"
#include "fiskaro/src/repositories/nfe_repository.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "fiskaro/src/xml/xml_trecho.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_dto.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_nota_fiscal.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/relatorios/submodules/exportar_xml/exportar_xml_service.h"
#include "nota_fiscal_support.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/creation_batch.h"
#include "shared/sqflite/sqflite_helper.h"
#include "test_pki.h"

namespace {

using test_support::FakeSefaz;

// Writes one output file and prints its name, root element, size and `extra`. The false it returns
// on failure stops the chain of writes in gravarNota and main.
bool gravar(const QDir& dir, const QString& nome, const QByteArray& bytes, const QString& extra = {})
{
    QFile f(dir.filePath(nome));
    // A write that accepts fewer bytes than given counts as a failure, like a file that cannot be
    // opened. Truncate makes a second run into the same folder replace the earlier content.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "Não foi possível gravar %s\n", qPrintable(f.fileName()));
        return false;
    }
    QString raiz = QStringLiteral("-");
    // Only names ending in .xml are parsed for their root element; the PEM files print "-" in that
    // column.
    if (nome.endsWith(QStringLiteral(".xml"))) raiz = fiskaro::parseXml(bytes).name();
    std::printf("%s %s %lld bytes%s\n", qPrintable(nome), qPrintable(raiz), static_cast<long long>(bytes.size()),
                qPrintable(extra));
    return true;
}

// The scratch shop: its database in a folder of its own, products with their tax data.
class Loja {
public:
    // Sets up the scratch folder, opens the database there and inserts the rows the sample sales
    // refer to. It must run before the repositories in main are used, since they are given no
    // database of their own.
    explicit Loja(const QString& pasta)
    {
        QDir raiz(pasta);
        for (const char* sub : {"databases", "logs", "temp"}) raiz.mkpath(QString::fromLatin1(sub));
        // getDb takes no path, so the process moves into the scratch folder before the first call.
        // From here on relative paths resolve there, which is why main makes its output folder
        // absolute beforehand.
        QDir::setCurrent(pasta);
        // Has to precede getDb, which opens the database. The single city the samples need is
        // inserted by hand below.
        CreationBatch::setCityRowsSource({});
        db_ = SQFLiteHelper::getDb();
        // The cash session carries the same device id that venda() and pagamento() put on the
        // sales and payments.
        db_->execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_abertura, id_dispositivo) VALUES (?, ?, ?)"),
                     {QStringLiteral("cx1"), QStringLiteral("2000-01-01T00:00:00"), BaseCentralizadaContext::kIdDispositivoPadrao});
        // Rows n1 and n2 hold the NCM codes of the products main registers: 21069090 for p1 and
        // p3, 22021000 for p2.
        db_->execute(QStringLiteral("INSERT INTO ncm_config (id_ncm_config, sigla_estado, codigo_ncm, excecao, valor_tributos_nacional_federal, "
                                    "valor_tributos_importados_federal, valor_tributos_estadual, valor_tributos_municipal) VALUES "
                                    "('n1', 'SP', '21069090', '', 10, 15, 5, 2), ('n2', 'SP', '22021000', '', 8, 12, 18, 0), "
                                    "('n3', 'SP', '00000000', '', 10, 10, 0, 0)"));
        // The customers' city, read back with a saved sale.
        db_->execute(QStringLiteral("INSERT INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES "
                                    "('cidade-SP', 3550308, 'São Paulo', 'SP')"));
        // vendaBalcao refers to this fee by the id ts1 and repeats its type and its value of 10,
        // so the two must change together.
        db_->execute(QStringLiteral("INSERT INTO taxa_servico (id_taxa_servico, nome, tipo, valor) VALUES ('ts1', 'Taxa de serviço', ?, 10)"),
                     {static_cast<int>(EnumTipoTaxaServico::percentual)});
    }
    // In main the shop is declared after the temporary folder, so it is destroyed first and the
    // database is closed before the folder is removed.
    ~Loja() { SQFLiteHelper::closeDb(); }

    // `csosn` 500 needs its CEST.
    void produto(const QString& id, const QString& descricao, const QString& ncm, const QString& csosn, const QString& cest = {},
                 const QString& barras = {})
    {
        // The unit is looked up by its description and the groups are whichever row comes first,
        // so the new database must already hold such rows. An empty `cest` is stored as NULL, not
        // as an empty string.
        db_->execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                                    "origem_mercadoria, codigo_produto, qtd_estoque, ncm, cst_icms, cst_pis_cofins, cest) VALUES (?, ?, "
                                    "(SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'UN'), (SELECT id_prod_subgrupo FROM "
                                    "prod_subgrupo LIMIT 1), (SELECT id_prod_grupo FROM prod_grupo LIMIT 1), 0, ?, 100, ?, ?, '07', ?)"),
                     {id, descricao, ++codigo_, ncm, csosn, cest.isEmpty() ? QVariant() : QVariant(cest)});
        // The row's key is derived from the barcode, for example cb-7891000315507 for p2. Products
        // without a barcode get no row here.
        if (!barras.isEmpty())
            db_->execute(QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, codigo_barra, id_produto) VALUES (?, ?, ?)"),
                         {QStringLiteral("cb-") + barras, barras, id});
    }

private:
    std::shared_ptr<Database> db_;
    // Last product code handed out. It is incremented before use, so p1, p2 and p3 get 1, 2 and 3
    // in the order main adds them.
    int codigo_ = 0;
};

VendaItemDto item(const QString& produto, const QString& descricao, double qtd, double preco)
{
    VendaItemDto i;
    i.idProduto = produto;
    i.descricao = descricao;
    i.unidade = QStringLiteral("UN");
    i.valorUnitario = preco;
    i.qtd = qtd;
    i.valorTotalBruto = preco * qtd;
    i.valorTotalComplementos = 0;
    i.valorTotalLiquido = preco * qtd;
    i.descontoReaisOperacao = 0;
    i.taxaEntregaReaisOperacao = 0;
    i.taxaServicoReaisOperacao = 0;
    i.valorTotalOperacao = preco * qtd;
    return i;
}

// `valor` is what the customer hands over and `valorVenda` the part that pays for the sale. They
// differ only when there is change: 30 handed over for 25.99 leaves 4.01.
VendaFormaPagamentoDto pagamento(EnumFormaPagamento forma, double valor, double valorVenda)
{
    VendaFormaPagamentoDto p;
    p.formaPagamento = forma;
    p.valor = valor;
    p.valorVenda = valorVenda;
    p.idDispositivo = BaseCentralizadaContext::kIdDispositivoPadrao;
    return p;
}

// Adds up the lines for the item totals but takes the final total from the caller, because fees
// are not part of the item sums. Nothing checks that the two agree, so whoever changes a price
// must also recompute `total`.
VendaDto venda(const QList<VendaItemDto>& itens, double total, EnumTipoVenda tipo = EnumTipoVenda::negociacao)
{
    VendaDto v;
    v.tipoVenda = tipo;
    v.idDispositivo = BaseCentralizadaContext::kIdDispositivoPadrao;
    v.codigoDispositivo = 1;
    v.dataHoraFinalizada = QDateTime::currentDateTime();
    double bruto = 0;
    double desconto = 0;
    for (const auto& i : itens) {
        bruto += i.valorTotalBruto;
        // Both the line's own discount and its optional share of a sale-wide discount count; an
        // unset share adds zero.
        desconto += i.descontoReais + i.descontoReaisOperacao.value_or(0);
    }
    v.vendaItens = itens;
    v.valorTotalBrutoItens = bruto;
    v.valorTotalComplementosItens = 0;
    v.valorTotalDescontoReaisItens = desconto;
    // Stays zero unless the caller attaches a service fee and then sets this field too, as
    // vendaBalcao does.
    v.valorTotalTaxasServico = 0;
    v.valorTotalLiquidoItens = bruto - desconto;
    v.valorTotalLiquido = total;
    v.valorTotal = total;
    v.valorPago = total;
    return v;
}

EnderecoDto enderecoSaoPaulo(const QString& logradouro, const QString& numero, const QString& bairro, const QString& cep)
{
    EnderecoDto e;
    e.logradouro = logradouro;
    e.numero = numero;
    e.bairro = bairro;
    e.cep = cep;
    CidadeDto cidade;
    // Must be the id of the city row that Loja inserts, because a saved sale gets its city back
    // from that table.
    cidade.base.id = QStringLiteral("cidade-SP");
    cidade.codigoCidade = 3550308;
    cidade.descricao = QStringLiteral("São Paulo");
    cidade.siglaEstado = QStringLiteral("SP");
    e.cidade = cidade;
    return e;
}

// The issuing company. Its name and CNPJ are the same constants main puts into the test
// certificate, so issuer and signer are the same company.
DadosEmpresaDto empresa()
{
    DadosEmpresaDto e;
    e.base.id = QStringLiteral("empresa-1");
    e.razaoSocial = amostras::kRazaoSocial;
    e.nome = QStringLiteral("Loja Teste");
    e.cpfCnpj = amostras::kCnpj;
    e.inscricaoEstadual = QStringLiteral("110.042.490.114");
    e.fone = QStringLiteral("1133334444");
    e.endereco = enderecoSaoPaulo(QStringLiteral("Rua das Flores"), QStringLiteral("100"), QStringLiteral("Centro"), QStringLiteral("01001-000"));
    return e;
}

// At the counter: three products (CSOSN 102, and 500 with its CEST), a discount on one line, the
// service fee, a card paid through the terminal and cash with change, the buyer's CPF.
VendaDto vendaBalcao()
{
    // The line is worth 2 x 12.50 = 25.00; 8% of that is 2.00, which leaves 23.00 for both the net
    // and the operation total.
    VendaItemDto sanduiche = item(QStringLiteral("p1"), QStringLiteral("Sanduíche natural"), 2, 12.5);
    sanduiche.descontoPercentual = 8;
    sanduiche.descontoReais = 2;
    sanduiche.valorTotalLiquido = 23;
    sanduiche.valorTotalOperacao = 23;
    VendaItemDto refrigerante = item(QStringLiteral("p2"), QStringLiteral("Refrigerante lata 350 ml"), 3, 6);
    VendaItemDto bolo = item(QStringLiteral("p3"), QStringLiteral("Bolo de cenoura"), 1, 9.9);
    // The lines give 25.00 + 18.00 + 9.90 = 52.90 gross, less 2.00 is 50.90; with the 5.09 service
    // fee the total is 55.99.
    VendaDto v = venda({sanduiche, refrigerante, bolo}, 55.99);
    VendaTaxaServicoDto servico;
    servico.idTaxaServico = QStringLiteral("ts1");
    servico.nome = QStringLiteral("Taxa de serviço");
    servico.tipo = EnumTipoTaxaServico::percentual;
    servico.valor = 10;
    // 10% of the 50.90 left after the discount. The sale's own fee total below repeats the figure
    // because venda() left it at zero.
    servico.valorTotal = 5.09;
    servico.selecionada = true;
    v.taxasServico = {servico};
    v.valorTotalTaxasServico = 5.09;
    v.cpfCnpjNotaFiscal = QStringLiteral("123.456.789-09");
    // The card pays 30.00 and the cash 25.99, together the 55.99 due. The cash handed over is
    // 30.00, hence the change of 4.01 set below.
    VendaFormaPagamentoDto cartao = pagamento(EnumFormaPagamento::cartaoCredito, 30, 30);
    cartao.bandeiraCartao = EnumBandeiraCartao::mastercard;
    cartao.cnpjInstituicaoFinanceira = QStringLiteral("01.027.058/0001-91");
    // The id is fixed here, before saving, because the terminal transaction points back to its
    // payment through it.
    cartao.base.id = QStringLiteral("pg-cartao");
    VendaFormaPagamentoTransacaoDto t;
    t.idVendaFormaPagamento = QStringLiteral("pg-cartao");
    t.codigoAutorizacao = QStringLiteral("AUT123");
    t.nsuTransacao = QStringLiteral("NSU9");
    t.modeloPos = posquin::EnumModeloPOS::stone;
    t.serialDispositivo = QStringLiteral("SERIAL42");
    cartao.transacao = t;
    VendaFormaPagamentoDto dinheiro = pagamento(EnumFormaPagamento::dinheiro, 30, 25.99);
    v.pagamento.formasPagamento = {cartao, dinheiro};
    v.valorTroco = 4.01;
    return v;
}

// A delivery to the customer's door with its fee, paid in cash on delivery with change; issued
// offline (contingency).
VendaDto vendaEntrega()
{
    VendaItemDto pizza = item(QStringLiteral("p1"), QStringLiteral("Sanduíche natural"), 2, 12.5);
    VendaItemDto refrigerante = item(QStringLiteral("p2"), QStringLiteral("Refrigerante lata 350 ml"), 2, 6);
    // The whole delivery fee sits on this line: 2 x 6.00 plus 7.00 is 19.00. With the 25.00 of the
    // other line that makes the total of 44.
    refrigerante.taxaEntregaReaisOperacao = 7;
    refrigerante.valorTotalOperacao = 19;
    VendaDto v = venda({pizza, refrigerante}, 44, EnumTipoVenda::delivery);
    VendaClienteDto c;
    c.nomeCliente = QStringLiteral("Maria Cliente");
    c.cpfCliente = QStringLiteral("12345678909");
    c.endereco = enderecoSaoPaulo(QStringLiteral("Avenida Paulista"), QStringLiteral("1000"), QStringLiteral("Bela Vista"),
                                  QStringLiteral("01310-100"));
    c.foneCliente = QStringLiteral("11987654321");
    v.cliente = c;
    VendaDelivery d;
    d.tipoEntrega = EnumDeliveryTipoEntrega::entregaNoEndereco;
    d.status = EnumDeliveryPedidoStatus::saiuParaEntrega;
    VendaDeliveryTaxaEntrega taxa;
    taxa.nome = QStringLiteral("Entrega");
    taxa.valor = 7;
    d.taxaEntrega = taxa;
    VendaDeliveryPagamento p;
    p.momentoCobranca = EnumDeliveryMomentoCobranca::cobrancaNaEntrega;
    p.formaPagamentoEntrega = EnumDeliveryFormaPagamentoEntrega::dinheiro;
    p.troco = 50;
    // The payment is described only inside the delivery data; the sale's own list of payment forms
    // stays empty, unlike in the other two sales.
    d.pagamento = p;
    v.delivery = d;
    return v;
}

// To a company with its state registration and address: two products (102 and 500 with CEST),
// a discount, paid by PIX.
VendaDto vendaEmpresa()
{
    // 10 x 9.90 is 99.00; the discount of 4.00 is 4.0404% of it and leaves 95.00.
    VendaItemDto bolo = item(QStringLiteral("p3"), QStringLiteral("Bolo de cenoura"), 10, 9.9);
    bolo.descontoPercentual = 4.0404;
    bolo.descontoReais = 4;
    bolo.valorTotalLiquido = 95;
    bolo.valorTotalOperacao = 95;
    // 24 x 5.50 is 132.00, which with the 95.00 above gives the total of 227. The unit price
    // differs from the other sales because it belongs to the line, not to the product row.
    VendaItemDto refrigerante = item(QStringLiteral("p2"), QStringLiteral("Refrigerante lata 350 ml"), 24, 5.5);
    VendaDto v = venda({bolo, refrigerante}, 227);
    VendaClienteDto c;
    c.nomeCliente = QStringLiteral("Padaria Cliente Ltda");
    // This customer has a CNPJ and no CPF, which together with the company-customer setting saved
    // in main leads to an NF-e instead of an NFC-e.
    c.cnpjCliente = QStringLiteral("11444777000161");
    c.inscricaoEstadualCliente = QStringLiteral("123.456.789.110");
    c.endereco = enderecoSaoPaulo(QStringLiteral("Avenida Paulista"), QStringLiteral("1000"), QStringLiteral("Bela Vista"),
                                  QStringLiteral("01310-100"));
    c.emailCliente = QStringLiteral("compras@cliente.com.br");
    c.foneCliente = QStringLiteral("11987654321");
    v.cliente = c;
    v.pagamento.formasPagamento = {pagamento(EnumFormaPagamento::pix, 227, 227)};
    return v;
}

// The sent batch, its NFe alone, and the nfeProc of the authorised note.
bool gravarNota(const QDir& dir, const QString& nome, const NotaFiscalDto& nota, const QString& extra = {})
{
    // A note without a sent batch becomes an empty array, in which no NFe is found, so it ends in
    // the same error as a note that was not authorised.
    const QByteArray lote = nota.autorizacao.xmlEnviado.value_or(QByteArray());
    // The result is a view into `lote`, not a copy, so `lote` must stay alive and unchanged until
    // the bytes are written. Cutting the NFe out of the sent bytes, with no new serialisation,
    // keeps exactly what was signed.
    const std::optional<QByteArrayView> nfe = fiskaro::XmlTrecho(lote).filho("NFe");
    if (!nfe || nota.situacao != EnumSituacaoNotaFiscal::autorizada) {
        std::fprintf(stderr, "A nota %s não foi autorizada.\n", qPrintable(nome));
        return false;
    }
    // Stops at the first file that cannot be written. `extra` is printed only beside the batch.
    return gravar(dir, nome + QStringLiteral(".xml"), lote, extra) && gravar(dir, nome + QStringLiteral("-nfe.xml"), nfe->toByteArray()) &&
           gravar(dir, nome + QStringLiteral("-proc.xml"), ExportarXmlDocumentos::nfeProc(nota.autorizacao));
}

// The configuration row used for both models: the service endpoints lead to the fake authority,
// while the QR-code and consultation addresses are the ones seeded for São Paulo.
NFeWebServiceConfigurationDto linha(const FakeSefaz& fake, EnumModelo modelo)
{
    // The 2 is the homologation environment, matching `ambiente` below. Each call builds the
    // in-memory table again, which is acceptable for a few notes.
    const amostras::EnderecosNfce sp = amostras::enderecosNfce(QStringLiteral("SP"), 2);
    NFeWebServiceConfigurationDto r;
    r.modelo = modelo;
    r.uf = QStringLiteral("SP");
    r.ambiente = EnumAmbiente::homologacao;
    r.versao = QStringLiteral("4.00");
    r.enderecoQrcode = sp.urlQrCode;
    r.enderecoDanfe = sp.urlChave;
    const auto url = [&](FakeSefaz::Servico s) { return QString::fromStdString(fake.url(s)); };
    r.enderecoNfeAutorizacao = url(FakeSefaz::Servico::autorizacao);
    r.enderecoNfeRetAutorizacao = url(FakeSefaz::Servico::retAutorizacao);
    r.enderecoNfeConsulta = url(FakeSefaz::Servico::consultaProtocolo);
    r.enderecoNfeRecepcaoEvento = url(FakeSefaz::Servico::recepcaoEvento);
    r.enderecoNfeInutilizacao = url(FakeSefaz::Servico::inutilizacao);
    r.transmissaoSincrona = true;
    return r;
}

}  // namespace

// Returns 2 for wrong usage, 1 when anything fails and 0 only when every file was written. The
// sales are saved and issued first; the files are written at the end, so a failed issue leaves
// none of them behind.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "uso: fiscal_samples PASTA\n");
        return 2;
    }
    // Made absolute before Loja changes the current directory; otherwise a relative PASTA would
    // end up inside the scratch folder and be deleted with it.
    const QDir dir(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "Não foi possível criar a pasta %s\n", argv[1]);
        return 1;
    }
    // Declared outside the try block so that it outlives the shop and the services, whose files
    // live in it. The folder is removed when main returns.
    QTemporaryDir rascunho;
    if (!rascunho.isValid()) {
        std::fprintf(stderr, "Não foi possível criar a pasta de trabalho.\n");
        return 1;
    }
    try {
        // The root of the company's test certificate. The fake authority keeps a pointer to it, so
        // it must be declared before `fake` and outlive it.
        const test_support::TestCa ca("Quelvo Test CA");
        test_support::A1Options options;
        options.razaoSocial = amostras::kRazaoSocial.toStdString();
        options.cnpj = amostras::kCnpj.toStdString();
        const QByteArray a1 = QByteArray::fromStdString(test_support::makeA1Pkcs12(ca, options));
        // The same certificate is used in two ways: as PKCS#12 bytes with a password in the saved
        // configuration, and as this loaded object for the sale service and the event signatures.
        const Certificate certificado = Certificate::load(a1, QString::fromStdString(options.password));

        FakeSefaz::Opcoes fo;
        // The authority gets the CA that issued the company's certificate, so that it can
        // recognise the client certificate presented to it.
        fo.clientCa = &ca;
        FakeSefaz fake(fo);

        // Comes before the repositories and services, which work on the database this opens.
        Loja loja(rascunho.path());
        loja.produto(QStringLiteral("p1"), QStringLiteral("Sanduíche natural"), QStringLiteral("21069090"), QStringLiteral("102"));
        // CSOSN 500 here goes with a CEST, and this is the only product with a barcode, so the
        // notes cover lines both with and without them.
        loja.produto(QStringLiteral("p2"), QStringLiteral("Refrigerante lata 350 ml"), QStringLiteral("22021000"), QStringLiteral("500"),
                     QStringLiteral("0300700"), QStringLiteral("7891000315507"));
        loja.produto(QStringLiteral("p3"), QStringLiteral("Bolo de cenoura"), QStringLiteral("21069090"), QStringLiteral("102"));

        auto configs = std::make_shared<NfeConfigRepositoryLocal>();
        NfeConfigDto config = nota_test::configCompleta(0);
        // File and password must be replaced together, since the password opens only the PKCS#12
        // made above.
        config.certificadoDigital->certificadoDigitalArquivo = a1;
        config.certificadoDigital->senha = QString::fromStdString(options.password);
        // The same constants are printed beside the NFC-e files, so the values shown are those the
        // QR code was made with.
        config.idCsc = amostras::kIdCsc.toInt();
        config.csc = amostras::kCsc;
        config.justificativaContingenciaNfce = QStringLiteral("Sem acesso ao servidor da SEFAZ no momento da venda");
        // A company customer's sale takes an NF-e.
        config.emitirNFeAutomaticamenteParaPessoaJuridica = true;
        // Saved before any note is issued, because the note service reads its settings through
        // this repository.
        configs->save(config);

        fiskaro::NFeRepositoryOpcoes o;
        // The fake authority's server certificate comes from its own CA, which no system store
        // knows; without this addition the TLS connection would be refused.
        o.certificadosConfiaveisExtras = QByteArray::fromStdString(fake.caPem());
        NotaFiscalService::Dependencias d;
        d.configs = configs;
        // The environment asked for is ignored: every request gets the homologation row for its
        // model. `fake` is captured by reference and must outlive the service.
        d.webService = NotaFiscalService::fabrica([&fake](EnumAmbiente, EnumModelo m) { return std::optional(linha(fake, m)); }, o);
        // Waits return at once, so the program is not held up by pauses meant for a real
        // authority. The hooks that follow do nothing either.
        d.esperar = [](std::chrono::milliseconds) {};
        d.console = [](const QString&) {};
        d.aposEmitir = [](const NotaFiscalDto&) {};
        d.aposLerAutorizacao = [](const NotaFiscalDto&) {};
        // Reports a connection every time, so the outcome does not depend on the machine's
        // network. The contingency note comes solely from the explicit offline option below.
        struct SempreOnline : IConectividade {
            bool isOnline() override { return true; }
        };
        d.conectividade = std::make_shared<SempreOnline>();
        auto notas = std::make_shared<NotaFiscalService>(d);

        // Starts from the local sources and then replaces three of them. The lambda refers to
        // `certificado` by reference, so the certificate must outlive these dependencies.
        std::shared_ptr<VendaNotaFiscalDependencias> fiscal =
            VendaNotaFiscalFontes::locais(nullptr, [&certificado] { return std::optional<Certificate>(certificado); }, notas);
        // Supplied directly because Loja inserts no company record into the scratch database.
        fiscal->dadosEmpresa = [] { return std::optional<DadosEmpresaDto>(empresa()); };
        // Uses the same row as the note service, so the addresses written into a note agree with
        // the configuration it is sent with.
        fiscal->webService = [&fake](EnumAmbiente, EnumModelo m) { return std::optional(linha(fake, m)); };
        fiscal->versaoAplicativo = [] { return QStringLiteral("17.1.1"); };
        auto vendas = std::make_shared<VendaRepositoryLocal>();
        VendaService::Dependencias vd;
        vd.repository = vendas;
        vd.fiscal = fiscal;
        VendaService service(std::move(vd));

        // Saves a sale and reads it back, so the note is built from what the database returns, as
        // for a real sale. The builders set no sale id; save has to fill it in `v` before the
        // lookup. The result is dereferenced unchecked, so the sale must be found.
        const auto salva = [&vendas](VendaDto v) {
            vendas->save(v);
            return *vendas->getById(v.base.id);
        };
        VendaDto balcao = salva(vendaBalcao());
        const NotaFiscalDto nfce = service.emitirNotaFiscal(balcao);
        VendaDto entrega = salva(vendaEntrega());
        // Contingency takes two steps: issuing with this option makes the note without sending it,
        // and transmitir then sends it. gravarNota accepts the note only once it is authorised.
        EmitirNotaFiscalOpcoes offline;
        offline.emitirNotaOffline = true;
        // Offline at the counter, sent later as the pending-notes screen does.
        const NotaFiscalDto contingencia = notas->transmitir(service.emitirNotaFiscal(entrega, offline));
        VendaDto paraEmpresa = salva(vendaEmpresa());
        const NotaFiscalDto nfe = service.emitirNotaFiscal(paraEmpresa);

        // The messages about the sample NFC-e: its cancellation and status query, and a void of the series.
        const auto assinaEvento = std::make_shared<SignatureHelper>(QStringLiteral("infEvento"), certificado, true);
        // Each helper is tied to the name of the element it signs, so the void needs its own and
        // cannot share the one for events.
        const auto assinaInut = std::make_shared<SignatureHelper>(QStringLiteral("infInut"), certificado, true);
        // Both the cancellation and the status query name the first NFC-e by this key, so they fit
        // the note saved as nfce.xml.
        const QString chave = nfce.chaveAcesso;
        // The QR code's hash depends on the CSC, so an outside tool needs these values to
        // recompute it. They are printed for the two NFC-e only, as the NF-e has no such code.
        const QString csc = QStringLiteral(" idCsc %1 CSC %2").arg(amostras::kIdCsc, amostras::kCsc);
        // The chain stops at the first failure, so later files may be absent or left from an
        // earlier run when the exit code is 1.
        const bool ok = gravarNota(dir, QStringLiteral("nfce"), nfce, csc) &&
                        gravarNota(dir, QStringLiteral("nfce-contingencia"), contingencia, csc) && gravarNota(dir, QStringLiteral("nfe"), nfe) &&
                        gravar(dir, QStringLiteral("cancelamento.xml"), fiskaro::toXmlBytes(amostras::cancelamento(chave, false, assinaEvento).build())) &&
                        gravar(dir, QStringLiteral("inutilizacao.xml"), fiskaro::toXmlBytes(amostras::inutilizacao(assinaInut).build())) &&
                        gravar(dir, QStringLiteral("consulta-situacao.xml"), fiskaro::toXmlBytes(amostras::consultaSituacao(chave).build())) &&
                        gravar(dir, QStringLiteral("ac.pem"), QByteArray::fromStdString(ca.certPem())) &&
                        gravar(dir, QStringLiteral("cadeia.pem"), certificado.chainCertBase64.value_or(QString()).toLatin1());
        // Leaves the scratch folder before it is deleted, since some systems refuse to remove a
        // process's current directory.
        QDir::setCurrent(dir.path());
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        // The application's own exceptions carry their text in message(), so that is preferred to
        // what(). The temporary string behind qPrintable lives until fprintf returns.
        const auto* a = dynamic_cast<const AppException*>(&e);
        std::fprintf(stderr, "%s\n", a ? qPrintable(a->message()) : e.what());
        return 1;
    }
}
