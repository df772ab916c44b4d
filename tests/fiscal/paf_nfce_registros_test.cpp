/*
 * Checks the tax registers from the single line to the finished file and the printed report. The
 * first two tests work on records filled by hand and compare the lines, totals and codes made from
 * them. The register tests seed the shop's day, run the repository's queries against it, then let
 * the service write a text file and a signed XML file and check the signature with xmllint and
 * openssl, which must be on the machine. The last test prints two reports to a local socket and
 * reads the bytes back as text.
 */
#include <map>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "escpos_decoder.h"
#include "fiskaro/src/paf_nfce/menu_fiscal/menu_fiscal.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/administrativo/config_comprovantes/services/config_comprovantes_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/fiscal/dtos/situacao_tributaria_dto.h"
#include "modules/administrativo/impressora_config/impressora_config_service.h"
#include "modules/produto/dtos/produto_dto.h"
#include "paf_nfce_fixture.h"
#include "shared/comprovante/comprovante_service.h"
#include "tcp_sink.h"

using namespace PAFNFCeArquivoHelper;

namespace {

// Runs f and gives back the text of what it threw, so a refusal can be compared in one line. A
// call that throws nothing gives (sem erro), which makes a missing refusal fail as a plain text
// mismatch.
QString erroDe(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AppException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(sem erro)");
}

}  // namespace

// Every layout from one table of records: positions, widths, fills, rounding, accents and cut values.
TEST(PafNfceFormatoTest, EveryRegisterLineAtItsPositionsAndWidths)
{
    // Day, month, hour, minute and second have one digit each, so a lost leading zero shows up:
    // the lines must hold 05032024 and 090507.
    const QDateTime t = pafHora("2024-03-05T09:05:07.000");
    RegistroU1IdentificacaoEstabelecimentoPAFNFCeDto u1;
    u1.cpfCnpj = QStringLiteral("11.222.333/0001-81");
    u1.inscricaoEstadual = QStringLiteral("254.123.456");
    u1.razaoSocial = QStringLiteral("Padaria São João Ltda");
    RegistroZ2IdentificacaoEmpresaDesenvolvedoraPAFNFCeDto z2;
    z2.cpfCnpj = QStringLiteral("44555666000177");
    z2.inscricaoEstadual = QStringLiteral("255666777");
    z2.inscricaoMunicipal = QStringLiteral("1234");
    z2.razaoSocial = QStringLiteral("Desenvolvedora");
    RegistroA2TotalDiarioDeMeiosDePagamentoPAFNFCeDto a2;
    a2.data = t;
    a2.formaPagamento = EnumFormaPagamento::cartaoCredito;
    a2.codigoTipoDocumento = EnumCodigoTipoDocumentoPAFNFCe::OperacaoNaoTributavel;
    a2.valor = 12.5;
    a2.cpfCnpjCliente = QStringLiteral("123.456.789-09");
    a2.numeroDocumento = QStringLiteral("57");
    // Copied after a2 is filled, so this record differs just in the amount and the two missing
    // fields. 1234.567 must round to 123457 cents, and the missing CPF and number must become 14 +
    // 10 = 24 zeros.
    RegistroA2TotalDiarioDeMeiosDePagamentoPAFNFCeDto a2SemComprador = a2;
    a2SemComprador.valor = 1234.567;
    a2SemComprador.cpfCnpjCliente.reset();
    a2SemComprador.numeroDocumento.reset();
    RegistroP2RelacaoMercadoriasServicosPAFNFCeDto p2;
    p2.cpfCnpjEstabelecimento = u1.cpfCnpj;
    p2.codigo = QStringLiteral("7890000000001");
    // Longer than the 50 columns of the field: the line must stop at passa de cin, counted after
    // the accents are replaced letter by letter.
    p2.descricao = QStringLiteral("Pão de açúcar com descrição longa que passa de cinquenta letras no total");
    p2.unidade = QStringLiteral("UN");
    p2.situacaoTributaria = EnumCodigoSituacoesTributariasPAFNFCe::substituicaoTributaria;
    // The rate must come out as a whole number with the half rounded up, 17.5 as 18, while the
    // price of 6.5 is written in cents as 650.
    p2.aliquota = 17.5;
    p2.valorUnitario = 6.5;
    RegistroE2RelacaoMercadoriasEmEstoquePAFNFCeDto e2;
    e2.cpfCnpjEstabelecimento = u1.cpfCnpj;
    e2.codigo = QStringLiteral("2");
    e2.cest = QStringLiteral("0300700");
    e2.descricao = QStringLiteral("Refrigerante");
    e2.unidade = QStringLiteral("LT");
    // The sign has a column of its own in the line, and the amount is given as positive: 3 with
    // three decimals becomes 000003000 behind a minus.
    e2.mensuracaoEstoque = EnumMensuracaoEstoquePAFNFCe::negativo;
    e2.qtdEstoque = 3;
    e2.dataEstoque = e2.dataEmissao = t;
    RegistroS2MesaContaDeClienteAbertasPAFNFCeDto s2;
    s2.cnpjEstabelecimento = QStringLiteral("11222333000181");
    s2.dataHoraCriado = t;
    // The field has 13 columns, so the text is cut to Mesa do terra and the 12 does not reach the
    // line.
    s2.numeroDaMesaOuContaCliente = QStringLiteral("Mesa do terraço 12");
    s2.valorTotal = 7.25;
    s2.numeroDocumento = QStringLiteral("001.57");
    RegistroS3ItensMesaContaDeClienteAbertasPAFNFCeDto s3;
    s3.cnpjEstabelecimento = s2.cnpjEstabelecimento;
    s3.dataHoraAbertura = t;
    s3.numeroDaMesaOuContaCliente = QStringLiteral("12");
    s3.codigoProduto = QStringLiteral("1");
    s3.descricaoProduto = QStringLiteral("Pão (cancelado)");
    s3.quantidade = 0.5;
    s3.unidadeProduto = QStringLiteral("KG");
    s3.valorUnitario = 12.5;
    // Three decimals turn 0.5 into 000500, and the line ends in 32: three decimals for the
    // quantity, two for the price.
    s3.casasDecimaisQuantidade = 3;
    RegistroJ1NFCeEmitidaPeloPAFNFCeDto j1;
    j1.cpfCnpjEstabelecimento = u1.cpfCnpj;
    j1.dataEmissao = t;
    j1.subtotalDocumento = 10;
    j1.descontoDocumento = 1.5;
    j1.acrescimoDocumento = 0.25;
    j1.valorTotalLiquido = 8.75;
    j1.tipoEmissao = QStringLiteral("9");
    j1.chaveAcesso = QStringLiteral("42240311222333000181650010000000101000000106");
    j1.numero = QStringLiteral("10");
    j1.serie = QStringLiteral("1");
    // In this record the 11 digits of a CPF are filled with zeros on the left to 14; in Z4 the
    // same CPF stands on the left with three blanks after it.
    j1.cpfCnpjAdquirente = QStringLiteral("123.456.789-09");
    RegistroJ2DetalhesDaNFCeEmitidasEmContingenciaPAFNFCeDto j2;
    j2.cpfCnpjEstabelecimento = u1.cpfCnpj;
    j2.dataEmissao = t;
    j2.numeroItem = 2;
    j2.codigoProduto = QStringLiteral("7890000000001");
    j2.descricao = QStringLiteral("Pão");
    j2.quantidade = 2;
    j2.unidade = QStringLiteral("UN");
    j2.valorUnitario = 0.75;
    j2.valorTotalLiquido = 1.5;
    j2.totalizadorParcial = QStringLiteral("T0017");
    j2.numeroNFCe = QStringLiteral("10");
    j2.serieNFCe = QStringLiteral("1");
    j2.chaveAcessoNFCe = j1.chaveAcesso;
    RegistroZ3IdentificacaoDoAplicativoPAFNFCeDto z3;
    z3.nomeAplicativo = QStringLiteral("Tarmelo");
    z3.versaoAplicativo = QStringLiteral("4.12.0");
    RegistroZ4TotalizacaoSaidasAoCpfCnpjPAFNFCeDto z4;
    z4.cpfCnpj = QStringLiteral("12345678909");
    // Unlike the prices and payments above, which are written in cents, these totals become whole
    // numbers: 1234.5 must round up to 1235.
    z4.totalizacaoMensal = z4.totalizacaoVendas = 1234.5;
    z4.dataInicialSaidas = pafHora("2024-03-01T08:00:00.000");
    z4.dataFinalSaidas = pafHora("2024-03-31T23:59:00.000");
    z4.dataHoraGeracao = t;

    const QString branco14(14, QLatin1Char(' '));
    struct Caso {
        const char* nome;
        QString linha;
        QString esperado;
    };
    const Caso casos[] = {
        {"U1", u1.montarLinhaArquivo(),
         QStringLiteral("U111222333000181254123456     ") + branco14 + QStringLiteral("Padaria Sao Joao Ltda").leftJustified(50)},
        {"Z2", z2.montarLinhaArquivo(),
         QStringLiteral("Z244555666000177255666777     1234          ") + QStringLiteral("Desenvolvedora").leftJustified(50)},
        {"A2", a2.montarLinhaArquivo(),
         QStringLiteral("A205032024") + QStringLiteral("Cartao de credito").leftJustified(25) +
             QStringLiteral("3000000001250000123456789090000000057")},
        {"A2 arredondado, sem comprador", a2SemComprador.montarLinhaArquivo(),
         QStringLiteral("A205032024") + QStringLiteral("Cartao de credito").leftJustified(25) + QStringLiteral("3000000123457") +
             QString(24, QLatin1Char('0'))},
        {"P2 descricao cortada", p2.montarLinhaArquivo(),
         QStringLiteral("P2112223330001817890000000001 000000000000000") +
             QStringLiteral("Pao de acucar com descricao longa que passa de cin") + QStringLiteral("UN    ATF001800000000000650")},
        {"E2 negativo", e2.montarLinhaArquivo(),
         QStringLiteral("E2112223330001812             030070000000000") + QStringLiteral("Refrigerante").leftJustified(50) +
             QStringLiteral("LT    -0000030000503202405032024")},
        {"S2 identificador cortado", s2.montarLinhaArquivo(),
         QStringLiteral("S21122233300018105032024090507Mesa do terra0000000000725000000157")},
        {"S3", s3.montarLinhaArquivo(),
         QStringLiteral("S3112223330001810503202409050712           1             ") +
             QStringLiteral("Pao (cancelado)").leftJustified(100) + QStringLiteral("000500KG 0000125032")},
        {"J1", j1.montarLinhaArquivo(),
         QStringLiteral("J11122233300018105032024000000000010000000000000150V0000000000025V000000000008759") + j1.chaveAcesso +
             QStringLiteral("000000001000100012345678909")},
        {"J2", j2.montarLinhaArquivo(),
         QStringLiteral("J21122233300018105032024002") + QStringLiteral("7890000000001 ") + QStringLiteral("Pao").leftJustified(100) +
             QStringLiteral("0000002UN 000000750000000000000000") + QStringLiteral("00000000000150T0017  02") +
             QStringLiteral("0000000010001") + j1.chaveAcesso},
        {"Z3", z3.montarLinhaArquivo(), QStringLiteral("Z3") + QStringLiteral("Tarmelo").leftJustified(50) + QStringLiteral("4.12.0    ")},
        {"Z4", z4.montarLinhaArquivo(),
         QStringLiteral("Z412345678909   00000000001235000000000012350000000000000001032024310320240503202409050" "7")},
    };
    // Widths without the CR LF, keyed by the first two characters of the line. A2, for example, is
    // 2 + 8 + 25 + 1 + 12 + 14 + 10 = 72. A new record type needs an entry here, as at() throws on
    // an unknown key.
    const std::map<QString, int> larguras{{"U1", 94}, {"Z2", 94}, {"A2", 72}, {"P2", 122}, {"E2", 127}, {"S2", 65},
                                          {"S3", 176}, {"J1", 152}, {"J2", 255}, {"Z3", 62}, {"Z4", 88}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(c.linha.endsWith(QStringLiteral("\r\n")));
        const QString corpo = c.linha.chopped(2);
        EXPECT_EQ(corpo.size(), larguras.at(corpo.left(2)));
        EXPECT_EQ(corpo, c.esperado);
    }

    // The field writers on their own.
    EXPECT_EQ(transformaNumeroEmLinha(QVariant(2), 6, 0), QStringLiteral("000002"));
    // 1.005 is stored in binary as slightly less than its decimal text, so multiplying by 100 and
    // rounding would give 100; the writer must reach 101.
    EXPECT_EQ(transformaNumeroEmLinha(QVariant(1.005), 5, 2), QStringLiteral("00101"));
    // The sign is dropped, which is why E2 needs a column for it.
    EXPECT_EQ(transformaNumeroEmLinha(QVariant(-3.0), 9, 3), QStringLiteral("000003000"));
    // A CR or LF inside a value would split the record, so each becomes a blank: 4 letters, 2
    // blanks, E and one blank of filling make 8.
    EXPECT_EQ(transformaTextoEmLinha(QStringLiteral("ação\r\nÉ"), 8), QStringLiteral("acao  E "));
    EXPECT_EQ(transformaHoraEmLinha(t, 6), QStringLiteral("090507"));
    EXPECT_EQ(transformaDataEmLinha(t, 8), QStringLiteral("05032024"));
    EXPECT_EQ(erroDe([] { transformaNumeroEmLinha(QVariant(), 4); }), QStringLiteral("Tipo de valor não suportado."));
    EXPECT_EQ(erroDe([] { transformaNumeroEmLinha(QVariant(QDate(2024, 1, 1)), 4); }), QStringLiteral("Tipo de valor não suportado."));
}

TEST(PafNfceFormatoTest, AssembliesAndCodeTables)
{
    RegistroPAFNFCeDto vazio;
    vazio.registroU1.cpfCnpj = QStringLiteral("11222333000181");
    EXPECT_EQ(vazio.montarArquivo(), vazio.registroU1.montarLinhaArquivo());
    EXPECT_EQ(vazio.montarArquivo().count(QStringLiteral("\r\n")), 1);

    VendasIdentificadasPeloCpfCnpjPAFNFCeDto vendas;
    vendas.registroZ2.cpfCnpj = QStringLiteral("44.555.666/0001-77");
    vendas.registroZ2.inscricaoEstadual = QStringLiteral("255.666.777");
    const QStringList linhas = vendas.montarArquivo().split(QStringLiteral("\r\n"));
    ASSERT_EQ(linhas.size(), 5);  // Z1, Z2, Z3, Z9 and the empty rest after the last CR LF
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Z1")));
    EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("Z2")));
    // The closing Z9 line repeats the CNPJ and state registration of Z2, the developer, and counts
    // the Z4 rows in six digits. Two default rows are enough to move it from 000000 to 000002.
    EXPECT_EQ(linhas[3], QStringLiteral("Z944555666000177255666777     000000"));
    vendas.registrosZ4.resize(2);
    EXPECT_TRUE(vendas.montarArquivo().contains(QStringLiteral("255666777     000002\r\n")));

    struct Cst {
        const char* codigo;
        const char* paf;
    };
    for (const Cst& c : {Cst{"102", "T"}, Cst{"103", "I"}, Cst{"300", "I"}, Cst{"400", "N"}, Cst{"500", "F"}, Cst{"900", "T"}}) {
        // Two steps: the tax code finds its DTO, and the DTO gives the register's letter. The
        // mapping cannot be reversed, as 102 and 900 both give T, and 103 and 300 both give I.
        const auto& s = SituacaoTributariaIcmsDto::getByCodigo(QString::fromLatin1(c.codigo));
        EXPECT_EQ(CodigoSituacoesTributariasPAFNFCe::codigo(CodigoSituacoesTributariasPAFNFCe::getBySituacaoTributariaIcmsDto(s)),
                  QString::fromLatin1(c.paf))
            << c.codigo;
    }
    EXPECT_EQ(erroDe([] { codigoTipoDocumentoPAFNFCe(4); }), QStringLiteral("Código inválido para o tipo de documento do PAF-NFC-e."));
    EXPECT_EQ(fiskaro::MenuFiscal::dataAtributo(QDate(2024, 11, 14)), QStringLiteral("14112024"));
    // Day and month are written without leading zeros here, unlike in the record lines: 1 February
    // gives 122024. The same rule gives 1032026 as the date in the signed file.
    EXPECT_EQ(fiskaro::MenuFiscal::dataAtributo(QDate(2024, 2, 1)), QStringLiteral("122024"));
}

class PafNfceRegistrosTest : public PafNfceFixture {};

TEST_F(PafNfceRegistrosTest, QueriesOfTheSeededDay)
{
    semear();
    auto r = repositorio();
    const QDateTime inicio = pafHora("2026-03-10T00:00:00.000");
    const QDateTime fim = pafHora("2026-03-10T23:59:59.000");
    const QString doc = QStringLiteral("11.222.333/0001-81");

    const auto u1 = r->getRegistroU1IdentificacaoEstabelecimento();
    EXPECT_EQ(u1.razaoSocial, QStringLiteral("Padaria São João Ltda"));

    // Each payment row adds its own part: the day's A2 amounts add up to its sales (100 + 8 + 13).
    const auto a2 = r->getRegistroA2TotalDiarioDeMeiosDePagamento(inicio, fim);
    QStringList resumoA2;
    double totalA2 = 0;
    for (const auto& a : a2) {
        // Name, document type, amount, CPF and number go into one string, with a dash for a
        // missing value, so that a single comparison also fixes the order of the rows.
        resumoA2 << QStringLiteral("%1:%2:%3:%4:%5")
                        .arg(FormaPagamento::nome(a.formaPagamento))
                        .arg(static_cast<int>(a.codigoTipoDocumento))
                        .arg(a.valor)
                        .arg(a.cpfCnpjCliente.value_or(QStringLiteral("-")), a.numeroDocumento.value_or(QStringLiteral("-")));
        totalA2 += a.valor;
    }
    // The sale without a note comes out as type 3 with CPF and number; those with a note as type 1
    // without either, even v2, whose sale row has a CPF. The payment codes 0, 1, 3 and 4 of the
    // seed appear here under their names.
    EXPECT_EQ(resumoA2.join(QLatin1Char(' ')), QStringLiteral("dinheiro:3:50:123.456.789-09:57 cartaoCredito:3:50:123.456.789-09:57 "
                                                             "pix:1:8:-:- cartaoDebito:1:13:-:-"));
    // 50 + 50 + 8 + 13: the cash row counts with its 50 for the sale and not with the 60 handed
    // over, which would give 131.
    EXPECT_DOUBLE_EQ(totalA2, 121.0);

    // The older live barcode, else the product number; the deleted product is left out.
    const auto p2 = r->getRegistroP2RelacaoMercadoriasServicos(doc);
    ASSERT_EQ(p2.size(), 2u);
    EXPECT_EQ(p2[0].codigo, QStringLiteral("2"));
    EXPECT_EQ(p2[0].situacaoTributaria, EnumCodigoSituacoesTributariasPAFNFCe::substituicaoTributaria);
    EXPECT_EQ(p2[1].codigo, QStringLiteral("7890000000001"));
    EXPECT_EQ(p2[1].situacaoTributaria, EnumCodigoSituacoesTributariasPAFNFCe::tributadoPeloICMS);
    EXPECT_DOUBLE_EQ(p2[1].aliquota, 17.5);  // from the newest default tax row
    EXPECT_TRUE(p2[1].montarLinhaArquivo().startsWith(QStringLiteral("P211222333000181")));

    const auto e2Total = r->getRegistroE2RelacaoMercadoriasEmEstoque(doc, EnumFiltroOpcaoEstoque::total, {});
    ASSERT_EQ(e2Total.size(), 2u);
    EXPECT_EQ(e2Total[0].mensuracaoEstoque, EnumMensuracaoEstoquePAFNFCe::negativo);
    EXPECT_GT(e2Total[0].qtdEstoque, 0);
    ProdutoDto escolhido;
    // The filter goes by id, so nothing else is filled in. With parcial an empty list means no
    // products and not all of them, while total above gets an empty list and returns both.
    escolhido.base.id = QStringLiteral("p1");
    EXPECT_EQ(r->getRegistroE2RelacaoMercadoriasEmEstoque(doc, EnumFiltroOpcaoEstoque::parcial, {escolhido}).size(), 1u);
    EXPECT_TRUE(r->getRegistroE2RelacaoMercadoriasEmEstoque(doc, EnumFiltroOpcaoEstoque::parcial, {}).empty());

    const auto s2 = r->getRegistroS2MesaContaDeClienteAbertas(doc);
    ASSERT_EQ(s2.size(), 2u);
    // The order of the two rows is not part of the check, so the table is picked by its flag and
    // the tab is the other one.
    const auto& mesa = s2[0].isMesa ? s2[0] : s2[1];
    EXPECT_EQ(mesa.numeroDaMesaOuContaClienteDisplay(), QStringLiteral("Mesa 12"));
    EXPECT_EQ(mesa.cnpjEstabelecimento, QStringLiteral("11222333000181"));
    // 725 is the stored total in cents; 161 puts together device code 1 and sale number 61.
    EXPECT_TRUE(mesa.montarLinhaArquivo().endsWith(QStringLiteral("000000000725000000161\r\n")));
    EXPECT_EQ((s2[0].isMesa ? s2[1] : s2[0]).numeroDaMesaOuContaClienteDisplay(), QStringLiteral("Conta de cliente 7"));

    const auto s3 = r->getRegistroS3ItensMesaContaDeClienteAbertas(doc);
    QStringList descricoes;
    for (const auto& s : s3) descricoes << s.numeroDaMesaOuContaCliente + QLatin1Char(':') + s.descricaoProduto;
    // Sorted because the query's order is not checked. The cancelled item must stay in the list
    // with its mark, and the moved item is shown at tab 7, where it is now.
    descricoes.sort();
    EXPECT_EQ(descricoes.join(QLatin1Char('|')), QStringLiteral("12:Pão francês|12:Refrigerante lata (cancelado)|7:Refrigerante lata"));

    // Notes of the day, the one of the last second included.
    const auto j1 = r->getRegistroJ1NFCeEmitidas(doc, inicio, fim);
    ASSERT_EQ(j1.size(), 2u);
    EXPECT_EQ(j1[0].numero, QStringLiteral("10"));
    // The seed's is_offline flag must come out as emission type 9. The CPF checked next was seeded
    // on the sale v2 and not on the note.
    EXPECT_EQ(j1[0].tipoEmissao, QStringLiteral("9"));
    EXPECT_EQ(j1[0].cpfCnpjAdquirente, QStringLiteral("12345678909"));
    EXPECT_EQ(j1[1].numero, QStringLiteral("11"));

    // Items numbered within each note, in their order, cancelled ones included.
    const auto j2 = r->getRegistroJ2DetalhesDaNFCeEmitidasEmContingencia(doc, inicio, fim);
    QStringList itens;
    for (const auto& j : j2) itens << QStringLiteral("%1/%2:%3").arg(j.numeroNFCe).arg(j.numeroItem).arg(j.totalizadorParcial);
    // The numbering starts at 1 again for note 11, and the cancelled i32 takes number 2. The
    // default rate of 17.5 is cut to T0017 in this code, and product 2 with tax code 500 gives F
    // without a rate.
    EXPECT_EQ(itens.join(QLatin1Char(' ')), QStringLiteral("10/1:T0017 10/2:F 11/1:F 11/2:T0017"));

    // A CPF typed with its mask finds the one stored without it.
    const auto z4 = r->getRegistroZ4TotalizacaoSaidasAoCpfCnpj(2026, QStringLiteral("123.456.789-09"), 3);
    ASSERT_EQ(z4.size(), 1u);
    EXPECT_EQ(z4[0].cpfCnpj, QStringLiteral("12345678909"));
    EXPECT_DOUBLE_EQ(z4[0].totalizacaoMensal, 8.0);
    // An empty CPF means no filter by buyer, and the last argument is the month: March has one
    // buyer, February none.
    EXPECT_EQ(r->getRegistroZ4TotalizacaoSaidasAoCpfCnpj(2026, QString(), 3).size(), 1u);
    EXPECT_TRUE(r->getRegistroZ4TotalizacaoSaidasAoCpfCnpj(2026, QString(), 2).empty());

    const auto transferencias = r->getRegistroTransferenciasEntreMesas();
    ASSERT_EQ(transferencias.size(), 1u);
    // The destination is found through v6, the sale that holds the item now, and the origin
    // through v5 in id_venda_original.
    EXPECT_EQ(transferencias[0].mesaContaClienteDestinoDisplay, QStringLiteral("Conta de cliente 7"));
    ASSERT_EQ(transferencias[0].itens.size(), 1u);
    EXPECT_EQ(transferencias[0].itens[0].mesaContaClienteOrigemDisplay(), QStringLiteral("Mesa 12"));
}

TEST_F(PafNfceRegistrosTest, ReadsThatRefuseTheirData)
{
    auto r = repositorio();
    // These two calls have to come before semear, since it is the missing company row that they
    // must report.
    EXPECT_EQ(erroDe([&] { r->getRegistroU1IdentificacaoEstabelecimento(); }), QStringLiteral("Não foi possível obter os dados da empresa."));
    EXPECT_EQ(erroDe([&] { r->getRegistroZ1IdentificacaoUsuario(); }), QStringLiteral("Não foi possível obter os dados da empresa."));
    semear();
    // 999 is not a known code, so the read must fail as a whole instead of leaving the product out
    // or giving it a default.
    db().execute(QStringLiteral("UPDATE produto SET cst_icms = '999' WHERE id_produto = 'p1'"));
    EXPECT_EQ(erroDe([&] { r->getRegistroP2RelacaoMercadoriasServicos(QString()); }), QStringLiteral("Situação tributária de ICMS não encontrada"));
    db().execute(QStringLiteral("UPDATE venda_atendimento SET data_hora_criado = 'ontem' WHERE id_venda_atendimento = 'a7'"));
    EXPECT_EQ(erroDe([&] { r->getRegistroS2MesaContaDeClienteAbertas(QString()); }),
              QStringLiteral("Houve um erro ao converter a data e hora de abertura."));
}

TEST_F(PafNfceRegistrosTest, SignedFilesBesideTheirTextAndTheRefusals)
{
    semear();
    // No certificate or no namespace: nothing is read or written.
    for (auto f : {fontes(false), fontes(true, QString())}) {
        RegistroPAFNFCeService s(repositorio(), f);
        const QString e = erroDe([&] { s.iniciar(); });
        EXPECT_TRUE(e == QStringLiteral("Certificado digital não encontrado.") || e == QStringLiteral("Namespace do PAF-NFC-e não configurado."))
            << e.toStdString();
    }
    EXPECT_EQ(erroDe([&] { RegistroPAFNFCeService(repositorio(), fontes(false)).iniciar(); }), QStringLiteral("Certificado digital não encontrado."));
    EXPECT_TRUE(arquivosTemp().isEmpty());

    RegistroPAFNFCeService servico(repositorio(), fontes());
    const auto e = servico.iniciar();
    // Run twice with the same period: the second run must overwrite the files of the first, so
    // that two and not four remain.
    servico.gerarArquivosRegistro(e, pafHora("2026-03-10T00:00:00.000"), pafHora("2026-03-10T23:59:59.000"), EnumFiltroOpcaoEstoque::total, {});
    const QStringList arquivos =
        servico.gerarArquivosRegistro(e, pafHora("2026-03-10T00:00:00.000"), pafHora("2026-03-10T23:59:59.000"), EnumFiltroOpcaoEstoque::total, {});
    ASSERT_EQ(arquivos.size(), 2);
    EXPECT_TRUE(arquivos[0].endsWith(QStringLiteral("/temp/Registro PAF-NFC-e 10032026.txt")));
    EXPECT_TRUE(arquivos[1].endsWith(QStringLiteral("/temp/Registro PAF-NFC-e 10032026.xml")));
    EXPECT_EQ(arquivosTemp(), (QStringList{QStringLiteral("Registro PAF-NFC-e 10032026.txt"), QStringLiteral("Registro PAF-NFC-e 10032026.xml")}));
    const QByteArray texto = ler(arquivos[0]);
    EXPECT_TRUE(texto.startsWith("U111222333000181"));
    const QByteArray xml = ler(arquivos[1]);
    EXPECT_TRUE(xml.startsWith("<menuFiscal xmlns=\"http://www.sef.sc.gov.br/nfce\"><arquivo nroArquivo=\"II\" data=\"1032026\" "
                               "hora=\"203045\" arqBD=\"Banco de dados interno\" arqSist=\"PAF-NFC-e Local\"><![CDATA["))
        << xml.left(300).toStdString();
    const fiskaro::XmlElement menu = fiskaro::parseXml(xml);
    // The CDATA holds the text file in Base64, so decoding it must give the same bytes, line ends
    // included.
    EXPECT_EQ(QByteArray::fromBase64(menu.child(QStringLiteral("arquivo"))->text().toLatin1()), texto);

    // DigestValue: SHA-1 of the canonical menuFiscal without its Signature; the value checks
    // against the certificate's public key.
    const QString semAssinatura = pathOf(QStringLiteral("sem_assinatura.xml"));
    QByteArray corpo = xml;
    // The 12 is the length of the closing Signature tag, so the cut runs from the start of the
    // element through its last character. The first match is the outer element, as SignatureMethod
    // and SignatureValue come later, inside it.
    corpo.replace(corpo.indexOf("<Signature"), corpo.indexOf("</Signature>") + 12 - corpo.indexOf("<Signature"), "");
    {
        QFile f(semAssinatura);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(corpo);
    }
    QByteArray c14n;
    // xmllint makes the canonical form independently of the code under test: the CDATA turns into
    // plain text there, and the digest is taken over those bytes.
    ASSERT_EQ(assinex_test::run(QStringLiteral("xmllint"), {QStringLiteral("--c14n"), semAssinatura}, &c14n), 0);
    const fiskaro::XmlElement* assinatura = menu.child(QStringLiteral("Signature"));
    ASSERT_TRUE(assinatura);
    const fiskaro::XmlElement* referencia = assinatura->child(QStringLiteral("SignedInfo"))->child(QStringLiteral("Reference"));
    EXPECT_FALSE(referencia->attribute(QStringLiteral("URI")));
    EXPECT_EQ(referencia->childText(QStringLiteral("DigestValue")).value_or(QString()),
              QString::fromLatin1(QCryptographicHash::hash(c14n, QCryptographicHash::Sha1).toBase64()));

    const int ini = xml.indexOf("<SignedInfo");
    // In the file SignedInfo inherits its namespace from Signature. Cut out alone it would lose it
    // and canonicalize to other bytes than those signed, so the declaration is put back. The 13 is
    // the length of the closing tag.
    const QByteArray signedInfo = xml.mid(ini, xml.indexOf("</SignedInfo>") + 13 - ini)
                                      .replace("<SignedInfo>", "<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\">");
    const QString siPath = pathOf(QStringLiteral("signed_info.xml"));
    {
        QFile f(siPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(signedInfo);
    }
    QByteArray siC14n;
    ASSERT_EQ(assinex_test::run(QStringLiteral("xmllint"), {QStringLiteral("--c14n"), siPath}, &siC14n), 0);
    const auto escrever = [&](const QString& nome, const QByteArray& bytes) {
        QFile f(pathOf(nome));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return pathOf(nome);
    };
    const QString dados = escrever(QStringLiteral("si.c14n"), siC14n);
    const QString sig = escrever(QStringLiteral("sig.bin"), QByteArray::fromBase64(assinatura->childText(QStringLiteral("SignatureValue"))->toLatin1()));
    // The certificate comes from the XML itself and not from the fixture, so the file is shown to
    // carry the key that fits its signature.
    const QByteArray der = QByteArray::fromBase64(
        assinatura->child(QStringLiteral("KeyInfo"))->child(QStringLiteral("X509Data"))->childText(QStringLiteral("X509Certificate"))->toLatin1());
    const QString cert = escrever(QStringLiteral("cert.der"), der);
    QByteArray chave;
    // With -pubkey and -noout openssl prints just the public key as PEM, which is what dgst
    // -verify reads.
    ASSERT_EQ(assinex_test::run(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-inform"), QStringLiteral("DER"), QStringLiteral("-in"), cert, QStringLiteral("-pubkey"),
                                                           QStringLiteral("-noout")}, &chave), 0);
    const QString pub = escrever(QStringLiteral("pub.pem"), chave);
    QByteArray saida;
    // openssl hashes the canonical SignedInfo itself, so it gets the text and not a digest; exit
    // code 0 means that the signature fits.
    EXPECT_EQ(assinex_test::run(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha1"), QStringLiteral("-verify"), pub,
                                                            QStringLiteral("-signature"), sig, dados}, &saida), 0)
        << saida.toStdString();

    // The sales-by-buyer pair; a signing failure leaves only its text file.
    const QStringList vendas = servico.gerarArquivosVendasIdentificadas(e, 2026, QString(), 3);
    EXPECT_TRUE(ler(vendas[0]).contains("Z412345678909   "));
    EXPECT_TRUE(ler(vendas[1]).contains("nroArquivo=\"III\""));
    // The directory is removed so that the final list shows just what the failing run left behind;
    // the service has to create it again.
    QDir(pathOf(QStringLiteral("temp"))).removeRecursively();
    RegistroPAFNFCeService::Execucao semChave = e;
    // A copy of the run with an empty certificate, so the failure comes at signing. By then the
    // text file is already written, and it stays.
    semChave.certificado = Certificate();
    EXPECT_FALSE(erroDe([&] { servico.gerarArquivosVendasIdentificadas(semChave, 2026, QString(), 3); }) == QStringLiteral("(sem erro)"));
    EXPECT_EQ(arquivosTemp(), QStringList{QStringLiteral("Vendas identificadas pelo CPF CNPJ PAF-NFC-e 10032026.txt")});
}

// The two printed reports, read back from a network printer at 32 and 48 columns.
class PafNfceRelatoriosTest : public PafNfceFixture {};

TEST_F(PafNfceRelatoriosTest, OpenTablesAndTransfersOnANarrowAndAWidePrinter)
{
    empresa();
    test_support::TcpSink sink;
    auto impressoras = std::make_shared<ImpressoraConfigService>(std::make_shared<ImpressoraConfigRepositoryLocal>());
    class EmpresaFixa : public IDadosEmpresaService {
    public:
        std::optional<DadosEmpresaDto> getFirst() override
        {
            DadosEmpresaDto e;
            e.razaoSocial = QStringLiteral("Padaria São João Ltda");
            e.nome = QStringLiteral("Padaria São João");
            e.cpfCnpj = QStringLiteral("11222333000181");
            return e;
        }
    };
    ComprovanteService servico(std::make_shared<EmpresaFixa>(), impressoras, std::make_shared<ConfigComprovantesService>());
    RegistroS2MesaContaDeClienteAbertasPAFNFCeDto mesa;
    mesa.isMesa = true;
    mesa.numeroDaMesaOuContaCliente = QStringLiteral("12");
    mesa.dataHoraCriado = pafHora("2024-12-31T18:05:00.000");
    RegistroS2MesaContaDeClienteAbertasPAFNFCeDto comanda = mesa;
    comanda.isMesa = false;
    comanda.numeroDaMesaOuContaCliente = QStringLiteral("7");
    RegistroItensTransferenciasEntreMesasPAFNFCeDto item;
    item.identificadorOrigem = QStringLiteral("12");
    item.origemIsMesa = true;
    item.identificadorDestino = QStringLiteral("7");
    item.descricaoProduto = QStringLiteral("Queijo");
    item.quantidade = 1.5;
    item.unidadeProduto = QStringLiteral("KG");
    item.valorUnitario = 12.5;
    item.casasDecimaisQuantidade = 3;
    RegistroTransferenciasEntreMesasPAFNFCeDto grupo{item.mesaContaClienteDestinoDisplay(), {item}};

    // No printer set up: the report is refused.
    {
        // Has to run before the loop saves a printer. The task must end with an error and not
        // hang.
        auto out = startTask(servico.imprimirMesasAbertasPAFNFCe({mesa}, false));
        ASSERT_TRUE(waitUntil([&] { return out->done; }, 5000));
        ASSERT_TRUE(out->error);
    }
    // Counts the jobs over both rounds, because the sink keeps earlier connections: the narrow
    // printer uses 0 and 1, the wide one 2 and 3.
    int trabalho = 0;
    for (int colunas : {32, 48}) {
        SCOPED_TRACE(colunas);
        ImpressoraConfigDto p = impressoras->getFirst().value_or(ImpressoraConfigDto{});
        p.impressoraHabilitada = true;
        p.tipoComunicacaoImpressora = EnumPrinterType::network;
        p.ipComunicacao = QStringLiteral("127.0.0.1:%1").arg(sink.port());
        p.numeroColunas = colunas;
        p.tamanhoBobinaImpressora = colunas < 48 ? 58 : 80;
        p.configuracao = EnumPrinterMode::modo2;
        impressoras->saveOrUpdate(p);

        auto mesas = startTask(servico.imprimirMesasAbertasPAFNFCe({mesa, comanda}, false));
        ASSERT_TRUE(waitUntil([&] { return mesas->done; }, 10000));
        ASSERT_FALSE(mesas->error);
        auto transf = startTask(servico.imprimirTransferenciasEntreMesasPAFNFCe({grupo}, false));
        ASSERT_TRUE(waitUntil([&] { return transf->done; }, 10000));
        ASSERT_FALSE(transf->error);
        // A closed connection means that the whole job has arrived; reading before that could give
        // half a receipt. The wait is for the total count, 2 and then 4.
        ASSERT_TRUE(sink.waitForCloses(trabalho + 2));
        const auto jobs = sink.connections();
        const QString papelMesas = EscPosDecoder::plainText(QByteArray::fromStdString(jobs[size_t(trabalho)]));
        const QString papelTransf = EscPosDecoder::plainText(QByteArray::fromStdString(jobs[size_t(trabalho + 1)]));
        trabalho += 2;

        EXPECT_TRUE(papelMesas.contains(QStringLiteral("MESAS ABERTAS")));
        EXPECT_TRUE(papelMesas.contains(QStringLiteral("Mesa 12\n")));
        EXPECT_TRUE(papelMesas.contains(QStringLiteral("Conta de cliente 7\n")));
        EXPECT_TRUE(papelMesas.contains(QStringLiteral("Abertura: 31/12/2024 18:05")));
        EXPECT_TRUE(papelMesas.contains(QStringLiteral("NAO E DOCUMENTO FISCAL")));
        EXPECT_TRUE(papelTransf.contains(QStringLiteral("TRANSFERENCIAS ENTRE MESAS"))) << papelTransf.toStdString();
        const QStringList linhas = papelTransf.split(QLatin1Char('\n'));
        // Gives the first line that begins with the text, or -1; the ASSERT_GE after each call
        // keeps -1 from being used as an index.
        const auto comeca = [&](const QString& inicio) {
            for (int i = 0; i < linhas.size(); ++i)
                if (linhas[i].startsWith(inicio)) return i;
            return -1;
        };
        const int cab = comeca(QStringLiteral("Origem Descricao"));
        ASSERT_GE(cab, 0);
        EXPECT_TRUE(linhas[cab].endsWith(QStringLiteral("Qtd Un Vl Unit")));
        // The heading fills the paper exactly: 16 characters on the left and 14 on the right leave
        // a gap of 2 at 32 columns and of 18 at 48.
        EXPECT_EQ(linhas[cab].size(), colunas);
        const int i = comeca(QStringLiteral("Mesa 12 Queijo"));
        ASSERT_GE(i, 0);
        // 1,500KG 12,50 has 13 characters, so at 48 columns the name gets the first 35 and the
        // amounts stand at the right edge. At 32 columns the amounts go on a line of their own,
        // although 14 + 13 = 27 characters would fit, so the narrow layout does not wait for a
        // long name.
        if (colunas >= 48) {
            EXPECT_EQ(linhas[i], QStringLiteral("Mesa 12 Queijo").leftJustified(48 - 13) + QStringLiteral("1,500KG 12,50"));
        } else {
            EXPECT_EQ(linhas[i], QStringLiteral("Mesa 12 Queijo"));
            EXPECT_EQ(linhas[i + 1].trimmed(), QStringLiteral("1,500KG 12,50"));
        }
    }
}
