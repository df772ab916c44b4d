/*
 * Exercises the purchase invoice list end to end: loading by filter, the wait before the next
 * query to the tax authority, XML import, certificate installation and row refresh. Each test
 * drives the controller and then compares three views of the result: the rows on screen, the
 * stored records and, for imports, the usage events. Time comes from the fixture's agora, which
 * the tests move by hand, and the countdown is advanced by calling its tick directly. Remote
 * services and the file choice are scripted, so a failure can be provoked at a chosen step and the
 * list checked afterwards.
 */
#include <gtest/gtest.h>

#include "nota_fiscal_compra_lista_fixture.h"
#include "test_pki.h"

using namespace lista_teste;
using estoque_teste::NfeXml;
using Situacao = EnumSituacaoNotaFiscalCompra;

namespace {

// Adds helpers that turn a failing operation into its message, so a table of cases can compare
// refusals as plain text.
class NotaFiscalCompraControllerTest : public ListaTest {
protected:
    // Runs the task to its end and returns the message of whatever it threw. An empty string means
    // it completed. The result of a successful task is dropped, so tests that need it call rodar
    // themselves. AppException is caught first to take its own QString message; other exceptions
    // are read through what() as UTF-8.
    template <typename T>
    QString falhaDe(QCoro::Task<T> t)
    {
        try {
            rodar(std::move(t));
        } catch (const AppException& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    // Imports as if the user had picked this path, with a new progress dialog for each call, and
    // returns the refusal message or an empty string.
    QString falhaImportando(const QString& caminho)
    {
        ArquivoRoteirizado ui;
        ui.caminho = caminho;
        LoadingDialogController progresso(QStringLiteral("Importando XML..."));
        return falhaDe(controller->importarXML(progresso, ui));
    }
    // Stores the next allowed query time relative to agora, so a negative value lies in the past.
    // Only the stored settings change: the controller sees the new time after its next load, which
    // is why callers load before ticking.
    void proximaConsultaEm(qint64 segundos)
    {
        DfeConfigDto d = dfeConfig->getConfig();
        d.dataHoraProximaConsulta = agora.addSecs(segundos);
        dfeConfig->saveOrUpdate(d);
    }
};

TEST_F(NotaFiscalCompraControllerTest, TheCountdownShowsWholeMinutesUntilTheQueryIsAllowedThenStops)
{
    // Before any load the permission has no value, which differs from false: the page does not
    // know yet, and the list counts as loading.
    EXPECT_FALSE(controller->podeConsultar.peek().has_value());
    EXPECT_EQ(controller->timeRemaining.peek(), QString());
    EXPECT_TRUE(controller->loading.peek());

    // No settings row yet: the first load creates one allowing the query from its creation.
    carregarTudo();
    EXPECT_FALSE(controller->loading.peek());
    EXPECT_FALSE(controller->podeConsultar.peek().has_value()) << "nothing before the first tick";
    EXPECT_TRUE(controller->timerAtivo());
    // The settings row was stamped with the real clock when created, and the query is allowed only
    // strictly after that time, so agora moves one second past it. It then stays put, which makes
    // the differences in the cases below exact.
    agora = QDateTime::currentDateTime().addSecs(1);
    controller->_tick();
    EXPECT_EQ(controller->podeConsultar.peek(), std::optional<bool>(true));
    EXPECT_EQ(controller->timeRemaining.peek(), QStringLiteral("00:00"));
    EXPECT_FALSE(controller->timerAtivo());

    struct Caso {
        qint64 segundos;
        const char* mostrado;
        bool pode;
    };
    // Minutes are not folded into hours: 65 * 60 seconds reads 65:00 and 100 minutes reads 100:00.
    // At exactly 0 the text is already 00:00 while the query is still refused, and one second
    // later it is allowed. A time in the past shows 00:00, not a negative value.
    const Caso casos[] = {
        {59 * 60 + 5, "59:05", false}, {65 * 60, "65:00", false}, {100 * 60, "100:00", false}, {9, "00:09", false},
        {0, "00:00", false},  // not yet strictly after
        {-1, "00:00", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mostrado);
        proximaConsultaEm(c.segundos);
        carregarTudo();
        EXPECT_TRUE(controller->timerAtivo()) << "every load starts the countdown again";
        controller->_tick();
        EXPECT_EQ(controller->timeRemaining.peek(), QString::fromLatin1(c.mostrado));
        EXPECT_EQ(controller->podeConsultar.peek(), std::optional<bool>(c.pode));
        // The timer lives exactly as long as the wait: the tick that allows the query also stops
        // it.
        EXPECT_EQ(controller->timerAtivo(), !c.pode);
    }
    controller->dispose();
    EXPECT_FALSE(controller->timerAtivo());
}

TEST_F(NotaFiscalCompraControllerTest, LoadRemembersTheFilterAndKeepsTheRowsWhenTheReadingFails)
{
    // Two invoices in different states are needed here: the stored summary still waits for its XML
    // and the imported one is pending entry, so a state filter can separate them.
    resumoArmazenado(dfe_teste::chave(1));
    ASSERT_FALSE(importar(arquivo(notaParaEmpresa().xml().toUtf8())) == std::nullopt);
    carregarTudo();
    ASSERT_EQ(controller->notasFiscais.items().size(), 2u);

    rodar(controller->load(std::nullopt, std::nullopt, {Situacao::aguardandoXml}));
    ASSERT_EQ(controller->notasFiscais.items().size(), 1u);
    EXPECT_EQ(controller->notasFiscais.items()[0]->situacao.peek(), Situacao::aguardandoXml);
    rodar(controller->load(std::nullopt, std::nullopt, {}));
    EXPECT_EQ(controller->notasFiscais.items().size(), 2u) << "no state chosen lists every state";

    // The start date is after the end date, so the load is refused. Its filter would have left one
    // row, hence two rows afterwards prove that the old list was kept and not replaced or emptied.
    // The loading flag must still be cleared, or the page would stay busy after an error.
    const QString falha = falhaDe(controller->load(agora, agora.addDays(-1), {Situacao::aguardandoXml}));
    EXPECT_EQ(falha, QStringLiteral("Data inicial deve ser menor ou igual a data final."));
    EXPECT_FALSE(controller->loading.peek());
    EXPECT_EQ(controller->notasFiscais.items().size(), 2u) << "the previous rows stay";
}

TEST_F(NotaFiscalCompraControllerTest, AnImportStoresTheFilesOwnBytesAndAppendsItsRow)
{
    resumoArmazenado(dfe_teste::chave(1));
    // Only invoices waiting for their XML are shown before the import.
    rodar(controller->load(std::nullopt, std::nullopt, {Situacao::aguardandoXml}));
    ASSERT_EQ(controller->notasFiscais.items().size(), 1u);

    // A reformatted file with a BOM and a value "-": the signed document must survive as it is.
    QString texto = notaParaEmpresa().xml();
    // Both edits keep the XML well formed but would be lost or altered by a parse and rewrite, so
    // the byte comparison further down detects any normalisation of the stored document.
    texto.replace(QStringLiteral("<xBairro>Centro</xBairro>"), QStringLiteral("<xBairro>-</xBairro>"));
    texto.replace(QStringLiteral("<ide>"), QStringLiteral("\n  <ide>\n\t"));
    const QByteArray proprio = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + texto.toUtf8();
    ArquivoRoteirizado ui;
    // The BOM is added to the file only and stays out of proprio, the expected content. The upper
    // case name checks that the extension is compared without regard to case.
    ui.caminho = arquivo("\xEF\xBB\xBF" + proprio, QStringLiteral("NOTA.XML"));
    LoadingDialogController progresso(QStringLiteral("Importando XML..."));
    const std::optional<NotaFiscalCompraSimpleDto> r = rodar(controller->importarXML(progresso, ui));
    EXPECT_EQ(ui.titulo, QStringLiteral("Selecione o arquivo"));
    EXPECT_EQ(ui.extensao, QStringLiteral("xml"));
    // Waited for instead of read at once, since the message may reach the dialog only when the
    // event loop runs.
    EXPECT_TRUE(waitUntil([&] { return progresso.message.peek() == QStringLiteral("Salvando dados..."); }));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->situacao, Situacao::entradaPendente);
    EXPECT_EQ(r->nomeFornecedor, QStringLiteral("Serra Azul"));

    const std::optional<NotaFiscalCompraDto> salva = notas->getByChaveAcesso(estoque_teste::kChave);
    ASSERT_TRUE(salva);
    EXPECT_EQ(salva->descompactarZipXml(), proprio) << "the file's bytes, only the BOM dropped";
    // An invoice that arrives with its full XML is stored with the manifestation marked as done.
    EXPECT_TRUE(salva->manifestacaoRealizada);
    ASSERT_EQ(controller->notasFiscais.items().size(), 2u);
    // The list was loaded for invoices waiting for XML and this one is pending entry, so it would
    // not match the filter. It is shown anyway, letting the user see what was just imported.
    EXPECT_EQ(controller->notasFiscais.items()[1]->id(), *salva->base.id) << "appended at the end whatever the filter";

    ASSERT_EQ(uso->eventos().size(), 1u);
    EXPECT_EQ(uso->eventos()[0].first, QStringLiteral("NF importada"));
    EXPECT_EQ(uso->eventos()[0].second["chaveAcesso"], estoque_teste::kChave.toStdString());
    EXPECT_DOUBLE_EQ(uso->eventos()[0].second["valorTotal"].get<double>(), 1500.5);

    // The same file again: the table's duplicate rule refuses it and the list keeps one row.
    EXPECT_EQ(falhaImportando(ui.caminho), QStringLiteral("Nota fiscal já importada."));
    EXPECT_EQ(controller->notasFiscais.items().size(), 2u);
    EXPECT_EQ(notas->getAll({}).size(), 2u);
}

TEST_F(NotaFiscalCompraControllerTest, AnInvoiceWaitingForItsXmlTakesItInPlace)
{
    // The summary has the same access key as the file, which turns the import into an update: the
    // record keeps its id, gains the XML and leaves the waiting state. With a different key, as in
    // the test above, a new record is added.
    const NotaFiscalCompraDto resumo = resumoArmazenado(estoque_teste::kChave);
    carregarTudo();
    ASSERT_EQ(controller->notasFiscais.items().size(), 1u);
    // Held before the import so that the later comparison is of object identity. Replacing the row
    // with an equal one would fail, and anything bound to the old object would stop updating.
    const auto linha = controller->notasFiscais.items()[0];

    const std::optional<NotaFiscalCompraSimpleDto> r = importar(arquivo(notaParaEmpresa().xml().toUtf8()));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->base.id, resumo.base.id);
    ASSERT_EQ(controller->notasFiscais.items().size(), 1u);
    EXPECT_EQ(controller->notasFiscais.items()[0], linha) << "the row on screen takes the new values";
    EXPECT_EQ(linha->situacao.peek(), Situacao::entradaPendente);
    const NotaFiscalCompraDto lida = *notas->getByChaveAcesso(estoque_teste::kChave);
    EXPECT_EQ(lida.base.id, resumo.base.id);
    EXPECT_TRUE(lida.manifestacaoRealizada);
    EXPECT_TRUE(lida.descompactarZipXml());
    EXPECT_EQ(notas->getAll({}).size(), 1u);
}

// Each file breaks a single rule, from the extension to the recipient, and after every refusal the
// table and the list are counted again.
TEST_F(NotaFiscalCompraControllerTest, RefusedFilesWriteNothing)
{
    struct Caso {
        const char* nome;
        QByteArray bytes;
        QString arquivo;
        QString mensagem;
    };
    NfeXml entrada = notaParaEmpresa();
    entrada.tpNF = QStringLiteral("0");
    NfeXml outroId = notaParaEmpresa();
    // Keeps the first 43 digits of the key and changes the last, so the Id disagrees with the key
    // found in the rest of the document.
    outroId.id = QStringLiteral("NFe") + estoque_teste::kChave.left(43) + QLatin1Char('9');
    NfeXml outroDestino = notaParaEmpresa();
    outroDestino.destCnpj = QStringLiteral("99888777000166");
    // Used as it comes, without a recipient, whereas notaParaEmpresa fills in the company's.
    NfeXml semDestino;
    NfeXml cpfDaEmpresa = notaParaEmpresa();
    // The CNPJ is removed so that the CPF is the only recipient document. The company is
    // registered with a CNPJ at this point, so the file is refused; the end of the test imports
    // the same XML successfully.
    cpfDaEmpresa.destCnpj.reset();
    cpfDaEmpresa.destCpf = QStringLiteral("52998224725");
    const QByteArray valida = notaParaEmpresa().xml().toUtf8();
    QByteArray grande = valida;
    // The padding alone is as long as the limit, so the total exceeds it by the size of the
    // invoice. Trailing spaces keep the XML valid, leaving size as the only reason to refuse.
    grande.append(QByteArray(kXmlImportacaoLimite, ' '));
    // One call to arg fills both %1 places, so the Id and the protocol key agree and the absent
    // ide group is the only difference that counts.
    const QString semIde = QStringLiteral("<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe%1\"><emit><CNPJ>1</CNPJ></emit></infNFe></NFe>"
                                          "<protNFe><infProt><chNFe>%1</chNFe></infProt></protNFe></nfeProc>")
                               .arg(estoque_teste::kChave);
    // The first two cases hold valid content under a wrong name, so the name alone refuses them.
    // The DOCTYPE case puts the declaration before a valid invoice for the same reason. An empty
    // message in the last case means that only the beginning of the text is checked.
    const Caso casos[] = {
        {"extensão txt", valida, QStringLiteral("nota.txt"), QStringLiteral("O arquivo selecionado é inválido.")},
        {"sem extensão", valida, QStringLiteral("nota"), QStringLiteral("O arquivo selecionado é inválido.")},
        {"nota de saída", entrada.xml().toUtf8(), QStringLiteral("a.xml"), QStringLiteral("O arquivo selecionado não é uma nota fiscal de compra.")},
        {"sem ide", semIde.toUtf8(), QStringLiteral("a.xml"), QStringLiteral("O arquivo selecionado não é uma nota fiscal de compra.")},
        {"Id de outra chave", outroId.xml().toUtf8(), QStringLiteral("a.xml"), QStringLiteral("O arquivo selecionado é inválido.")},
        {"outro destinatário", outroDestino.xml().toUtf8(), QStringLiteral("a.xml"),
         QStringLiteral("O destinatário da nota fiscal não é a empresa cadastrada.")},
        {"sem destinatário", semDestino.xml().toUtf8(), QStringLiteral("a.xml"),
         QStringLiteral("O destinatário da nota fiscal não é a empresa cadastrada.")},
        {"CPF no lugar do CNPJ", cpfDaEmpresa.xml().toUtf8(), QStringLiteral("a.xml"),
         QStringLiteral("O destinatário da nota fiscal não é a empresa cadastrada.")},
        {"muito grande", grande, QStringLiteral("a.xml"), QStringLiteral("O arquivo selecionado é muito grande.")},
        {"DOCTYPE", "<!DOCTYPE nfeProc [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + valida, QStringLiteral("a.xml"),
         QStringLiteral("XML inválido: declaração de tipo de documento (DOCTYPE) não é permitida.")},
        {"não é XML", "isto não é xml", QStringLiteral("a.xml"), QString()},
    };
    // One record exists beforehand, so the counts of 1 in the loop show that a refusal neither
    // adds an invoice nor removes the existing one.
    resumoArmazenado(dfe_teste::chave(1));
    carregarTudo();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString f = falhaImportando(arquivo(c.bytes, c.arquivo));
        // Only the prefix is fixed here; what follows it is left open.
        if (c.mensagem.isEmpty()) EXPECT_TRUE(f.startsWith(QStringLiteral("XML inválido"))) << f.toStdString();
        else EXPECT_EQ(f, c.mensagem);
        EXPECT_EQ(notas->getAll({}).size(), 1u);
        EXPECT_EQ(controller->notasFiscais.items().size(), 1u);
    }
    // Usage is recorded for completed imports only, so none of the refused files may have left an
    // event.
    EXPECT_TRUE(uso->eventos().empty());

    // Cancelling the choice does nothing; a company whose document is a CPF gets its CPF checked.
    EXPECT_FALSE(importar(QString()));
    // The company's document has punctuation and the XML has bare digits, 529.982.247-25 against
    // 52998224725, so the comparison has to ignore the formatting.
    empresa->cpfCnpj = QStringLiteral("529.982.247-25");
    EXPECT_TRUE(importar(arquivo(cpfDaEmpresa.xml().toUtf8())));
}

// Many of these texts, such as INF, NaN, 1e308 or 0x10, are accepted by common number parsers, so
// a successful conversion is not enough: the text itself must have the layout's form of plain
// digits with a dot and a limited number of decimals.
TEST_F(NotaFiscalCompraControllerTest, NumbersOutsideTheLayoutAreRefusedNamingTheFieldAndNothingIsStored)
{
    struct Caso {
        const char* nome;
        QString de, para;  // a text of the items replaced, or the total when `de` is empty
        QString mensagem;
    };
    // Every refused total gives the same message, without the value. Item fields name the tag, the
    // item number and the offending text instead.
    const QString total = QStringLiteral("Não foi possível obter o valor total.");
    // Replaces the whole ICMS group of the item, because the substitution value belongs to ICMS10
    // and the sample invoice uses ICMS00.
    const QString st = QStringLiteral("<ICMS><ICMS10><orig>0</orig><CST>10</CST><vICMSST>%1</vICMSST></ICMS10></ICMS>");
    // Limits are tested just beyond their edge: 14 integer digits in the total and 144.00001 with
    // five decimals in qTrib. The vDesc and vIPI cases insert an optional tag by replacing a
    // neighbouring one with itself plus the new text.
    const Caso casos[] = {
        {"total 1e308", {}, QStringLiteral("1e308"), total},
        {"total INF", {}, QStringLiteral("INF"), total},
        {"total NaN", {}, QStringLiteral("NaN"), total},
        {"total negativo", {}, QStringLiteral("-1500.50"), total},
        {"total com vírgula", {}, QStringLiteral("1500,50"), total},
        {"total de 14 dígitos", {}, QStringLiteral("12345678901234.00"), total},
        {"qCom negativo", QStringLiteral("<qCom>12.0000</qCom>"), QStringLiteral("<qCom>-5</qCom>"),
         QStringLiteral("Valor inválido em qCom do item 1: \"-5\".")},
        {"qCom 1e300", QStringLiteral("<qCom>12.0000</qCom>"), QStringLiteral("<qCom>1e300</qCom>"),
         QStringLiteral("Valor inválido em qCom do item 1: \"1e300\".")},
        {"vUnCom com letras", QStringLiteral("<vUnCom>60.00</vUnCom>"), QStringLiteral("<vUnCom>12,50abc</vUnCom>"),
         QStringLiteral("Valor inválido em vUnCom do item 1: \"12,50abc\".")},
        {"qTrib com 5 decimais", QStringLiteral("<qTrib>144.0000</qTrib>"), QStringLiteral("<qTrib>144.00001</qTrib>"),
         QStringLiteral("Valor inválido em qTrib do item 1: \"144.00001\".")},
        {"vProd inf", QStringLiteral("<vProd>720.00</vProd>"), QStringLiteral("<vProd>inf</vProd>"),
         QStringLiteral("Valor inválido em vProd do item 1: \"inf\".")},
        {"vDesc hexadecimal", QStringLiteral("<indTot>"), QStringLiteral("<vDesc>0x10</vDesc><indTot>"),
         QStringLiteral("Valor inválido em vDesc do item 1: \"0x10\".")},
        {"vICMSST infinito", QStringLiteral("<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>720.00</vBC><pICMS>18.00</pICMS>"
                                            "<vICMS>129.60</vICMS></ICMS00></ICMS>"),
         st.arg(QStringLiteral("Infinity")), QStringLiteral("Valor inválido em vICMSST do item 1: \"Infinity\".")},
        {"vIPI com expoente", QStringLiteral("</imposto>"),
         QStringLiteral("<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vIPI>1e5</vIPI></IPITrib></IPI></imposto>"),
         QStringLiteral("Valor inválido em vIPI do item 1: \"1e5\".")},
    };
    resumoArmazenado(dfe_teste::chave(1));
    carregarTudo();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        NfeXml nota = notaParaEmpresa();
        if (c.de.isEmpty()) nota.vNF = c.para;
        else {
            // Without this check a sample invoice that no longer contained the text would pass
            // through unchanged, and the case would import a valid file instead of testing a bad
            // number.
            ASSERT_TRUE(nota.dets.contains(c.de));
            nota.dets.replace(c.de, c.para);
        }
        EXPECT_EQ(falhaImportando(arquivo(nota.xml().toUtf8())), c.mensagem);
        EXPECT_EQ(notas->getAll({}).size(), 1u);
        EXPECT_EQ(controller->notasFiscais.items().size(), 1u);
    }
    // The layout's own forms pass: a whole total, an ICMS-ST value, the widest unit price.
    NfeXml boa = notaParaEmpresa();
    // A total without decimals and a unit price with ten of them show that the checks bound the
    // form without demanding a fixed number of decimals.
    boa.vNF = QStringLiteral("1500");
    boa.dets.replace(QStringLiteral("<vUnCom>60.00</vUnCom>"), QStringLiteral("<vUnCom>60.0000000001</vUnCom>"));
    EXPECT_TRUE(importar(arquivo(boa.xml().toUtf8())));
    EXPECT_DOUBLE_EQ(notas->getByChaveAcesso(estoque_teste::kChave)->valorTotal, 1500.0);
}

TEST_F(NotaFiscalCompraControllerTest, TheCertificateCheckOpensOneStoredWithoutItsExpiry)
{
    EXPECT_FALSE(rodar(controller->verificarCertificadoConfigurado())) << "no settings";
    agora = QDateTime::currentDateTime();  // the test files' validity is the real clock's

    const Certificate a1 = assinex_test::a1();
    test_support::A1Options vencida;
    vencida.expired = true;
    const QByteArray arquivoVencido = QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), vencida));
    // Three outcomes share one optional: true and false are returned by the check, while no value
    // means that it must throw.
    struct Caso {
        const char* nome;
        std::optional<QDateTime> vencimento;
        QByteArray arquivo;
        QString senha;
        std::optional<bool> configurado;  // none: expired
    };
    // A stored expiry decides on its own: the second case is refused although its file is the same
    // valid one as in the first. Without a stored expiry the file is opened with its password, and
    // its own validity decides. A wrong password or unreadable bytes then count as not configured,
    // not as a failure.
    const Caso casos[] = {
        {"válido", agora.addDays(30), a1.bytes, a1.password, true},
        {"vencido", agora.addDays(-1), a1.bytes, a1.password, std::nullopt},
        {"sem vencimento, aberto", std::nullopt, a1.bytes, a1.password, true},
        {"sem vencimento, arquivo vencido", std::nullopt, arquivoVencido, QStringLiteral("1234"), std::nullopt},
        {"sem vencimento, senha errada", std::nullopt, a1.bytes, QStringLiteral("errada"), false},
        {"sem vencimento, arquivo ilegível", std::nullopt, QByteArray("PFX"), a1.password, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears the previous case's settings, so the check can only find the certificate
        // installed on the next line.
        db().execute(QStringLiteral("DELETE FROM config_nfe"));
        instalarCertificado(c.vencimento, c.arquivo, c.senha);
        if (!c.configurado) {
            // Becomes true only for the exact expiry message. Another AppException, or no
            // exception, leaves it false and fails the case.
            bool vencidoLancado = false;
            try {
                rodar(controller->verificarCertificadoConfigurado());
            } catch (const AppException& e) {
                // (The type itself is matched by the page, inside the application library.)
                vencidoLancado = e.message() == QStringLiteral("Certificado digital está vencido.");
            }
            EXPECT_TRUE(vencidoLancado);
        } else {
            EXPECT_EQ(rodar(controller->verificarCertificadoConfigurado()), *c.configurado);
        }
    }
}

TEST_F(NotaFiscalCompraControllerTest, TheCloudCertificateIsInstalledOnlyWhenItPassesTheChosenFilesChecks)
{
    agora = QDateTime::currentDateTime();
    const Certificate a1 = assinex_test::a1();
    // Carries the same uuid as the full certificate below. The controller compares this short
    // answer with what is installed before asking for the file itself.
    certificados->ultimo = CertificadoDigitalLatestDto{7, std::nullopt, QStringLiteral("u-7")};
    CertificadoDigitalApiDto nuvem;
    nuvem.nome = QStringLiteral("EMPRESA TESTE LTDA:11222333000181");
    nuvem.senha = QStringLiteral("senha-da-nuvem");
    nuvem.idCsc = 3;
    nuvem.csc = QStringLiteral("CSC-NUVEM");
    nuvem.uuid = QStringLiteral("u-7");
    nuvem.certificadoDigital = a1.bytes;

    // Wrong password, another company's file, nothing to fetch: logged, nothing stored, no failure.
    certificados->completo = nuvem;
    rodar(controller->atualizarCertificadoFromApi());
    test_support::A1Options outra;
    outra.cnpj = "99888777000166";
    CertificadoDigitalApiDto deOutra = nuvem;
    deOutra.senha = QString::fromStdString(outra.password);
    // This file opens with its password but is issued to another CNPJ, so it gets past the
    // password check and is stopped by the company check.
    deOutra.certificadoDigital = QByteArray::fromStdString(test_support::makeA1Pkcs12(test_support::sharedCa(), outra));
    certificados->completo = deOutra;
    rodar(controller->atualizarCertificadoFromApi());
    certificados->completo.reset();
    rodar(controller->atualizarCertificadoFromApi());
    // No settings row and no reload after three attempts: the checks come before anything is
    // written.
    EXPECT_FALSE(nfe->getFirst());
    EXPECT_EQ(recargasCertificado, 0);
    // The log file is named after the current day of the real clock, not after agora.
    QFile log(QDir(pathOf(QStringLiteral("logs"))).filePath(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("-log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString registrado = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(registrado.contains(QStringLiteral("Não foi possível atualizar o certificado digital da nuvem")));
    // The rejected password must not appear in the log, even though the failure it caused is
    // reported there.
    EXPECT_FALSE(registrado.contains(QStringLiteral("senha-da-nuvem")));

    // Only the password differs from the first refused attempt, so the installation that follows
    // depends on that correction alone.
    nuvem.senha = a1.password;
    certificados->completo = nuvem;
    rodar(controller->atualizarCertificadoFromApi());
    const std::optional<NfeConfigDto> c = nfe->getFirst();
    ASSERT_TRUE(c && c->certificadoDigital);
    EXPECT_EQ(c->certificadoDigital->certificadoDigitalArquivo, a1.bytes);
    EXPECT_EQ(c->certificadoDigital->sujeito, nuvem.nome);
    EXPECT_TRUE(c->certificadoDigital->vencimento) << "taken from the file when the cloud sends none";
    EXPECT_EQ(c->uuidCertificadoDigital, QStringLiteral("u-7"));
    EXPECT_EQ(recargasCertificado, 1);
    EXPECT_TRUE(rodar(controller->verificarCertificadoConfigurado()));

    // The same uuid again: already installed, the full certificate is not even asked for.
    const int pedidos = certificados->pedidosCompletos;
    rodar(controller->atualizarCertificadoFromApi());
    EXPECT_EQ(certificados->pedidosCompletos, pedidos);

    // A certificate chosen by the user replaces it in the one settings row.
    // (The choice itself refuses another company's file; here any readable one will do.)
    const Certificate escolhido = Certificate::load(deOutra.certificadoDigital, deOutra.senha);
    rodar(controller->atualizarCertificado(escolhido));
    const std::optional<NfeConfigDto> depois = nfe->getFirst();
    ASSERT_TRUE(depois && depois->certificadoDigital);
    // The id is unchanged, so the user's choice updates the existing settings row and does not add
    // a second one.
    EXPECT_EQ(depois->base.id, c->base.id);
    EXPECT_EQ(depois->certificadoDigital->certificadoDigitalArquivo, escolhido.bytes);
    EXPECT_EQ(depois->certificadoDigital->senha, deOutra.senha);
    EXPECT_TRUE(depois->certificadoDigital->vencimento);
    // One reload for the cloud installation and one for the user's choice. The update that found
    // the same uuid in between caused none.
    EXPECT_EQ(recargasCertificado, 2);
}

TEST_F(NotaFiscalCompraControllerTest, TheDfeQueryReloadsWithTheRememberedFilterAlsoWhenItFails)
{
    resumoArmazenado(dfe_teste::chave(1));
    ASSERT_TRUE(importar(arquivo(notaParaEmpresa().xml().toUtf8())));
    // Hides the stored summary, leaving the imported invoice as the only row until the filter is
    // widened.
    rodar(controller->load(std::nullopt, std::nullopt, {Situacao::entradaPendente}));
    ASSERT_EQ(controller->notasFiscais.items().size(), 1u);

    // The authority answers with an error: the list is read again (the stored summary is now
    // listed too once the filter is all states), then the failure is raised.
    rodar(controller->load(std::nullopt, std::nullopt, {}));
    // An HTTP 500 makes the query itself fail after it has started. The failure must come out of
    // consultarDFe only once the list has been read again and the loading flag cleared.
    sefaz.roteirizar(dfe_teste::Servico::distribuicaoDFe, FakeSefaz::Roteiro::erroHttp(500, "erro interno"));
    const QString falha = falhaDe(controller->consultarDFe());
    EXPECT_FALSE(falha.isEmpty());
    EXPECT_FALSE(controller->loading.peek());
    EXPECT_EQ(controller->notasFiscais.items().size(), 2u);

    // A successful query moves the next allowed time: the countdown runs again after the reload.
    sefaz.roteirizar(dfe_teste::Servico::distribuicaoDFe,
                     FakeSefaz::Roteiro::dfe({138, 2, 2, {FakeSefaz::DocumentoDFe{2, "resNFe_v1.01", dfe_teste::resNFe(dfe_teste::chave(2)), std::nullopt}}}));
    // The reply delivers one new summary and the query sets the next allowed time one hour ahead.
    // As agora does not move, the tick shows exactly 60:00 and refuses another query.
    rodar(controller->consultarDFe());
    controller->_tick();
    EXPECT_EQ(controller->podeConsultar.peek(), std::optional<bool>(false));
    EXPECT_EQ(controller->timeRemaining.peek(), QStringLiteral("60:00"));
}

TEST_F(NotaFiscalCompraControllerTest, ARowIsRefreshedRemovedWhenDeletedAndLeftAloneWhenGone)
{
    ASSERT_TRUE(importar(arquivo(notaParaEmpresa().xml().toUtf8())));
    resumoArmazenado(dfe_teste::chave(1));
    carregarTudo();
    ASSERT_EQ(controller->notasFiscais.items().size(), 2u);
    NotaFiscalCompraDto nota = *notas->getByChaveAcesso(estoque_teste::kChave);
    // A snapshot taken before the record changes. It still holds the old state when passed to
    // atualizarNotaFiscal below, so the new state on screen can only come from a fresh read by id.
    const NotaFiscalCompraSimpleDto linha = controller->notasFiscais.items()[1]->toDto();
    ASSERT_EQ(linha.base.id, nota.base.id) << "older issue last";

    nota.situacao = Situacao::entradaRealizada;
    notas->update(nota);
    rodar(controller->atualizarNotaFiscal(linha));
    EXPECT_EQ(controller->notasFiscais.items()[1]->situacao.peek(), Situacao::entradaRealizada);

    NotaFiscalCompraSimpleDto ausente = linha;
    // This id is in neither the list nor the table, so the refresh finds no row to update or
    // remove and ends without an error.
    ausente.base.id = QStringLiteral("nenhuma");
    rodar(controller->atualizarNotaFiscal(ausente));
    EXPECT_EQ(controller->notasFiscais.items().size(), 2u);

    // Deleted from storage while its row is still listed. The refresh finds no record for the id
    // and takes the row out.
    notasService->deleteRecord(nota);
    rodar(controller->atualizarNotaFiscal(linha));
    ASSERT_EQ(controller->notasFiscais.items().size(), 1u);
    // The remaining row is the summary, so the removal hit the right one.
    EXPECT_NE(controller->notasFiscais.items()[0]->id(), *nota.base.id);
}

}  // namespace
