/*
 * Checks what NFeWebService puts on the wire, what it returns and which kind of exception each
 * failure becomes. Helpers turn a running FakeSefaz into a configuration row and transport
 * options; a test then sends messages through the client and compares the answer and the server's
 * log with what is expected. falhaDe sorts exceptions into kinds and console collects the log
 * lines, so failures can be compared as plain values. The relay tests add an HTTP server that
 * receives the requests in the authority's place. Servers must be running before the row is built,
 * because their addresses go into it.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <nlohmann/json.hpp>

#include "amostras_fiscais.h"
#include "assinex/src/signature_helper.h"
#include "fake_http_server.h"
#include "fake_sefaz.h"
#include "fiskaro/src/retorno/ret_envi_nfe.h"
#include "fiskaro/src/shared/crypt_utils.h"
#include "fiskaro/src/shared/fiskaro_connection_exception.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/nfe_web_service_configuration/nfe_web_service.h"
#include "signer_support.h"
#include "test_pki.h"

using fiskaro::XmlElement;
using test_support::FakeSefaz;
using Servico = FakeSefaz::Servico;

namespace {

const amostras::EnderecosNfce kSp{QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"),
                                  QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica")};
const QString kToken = QStringLiteral("TOKEN0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEF");
// The 32 characters here and the 16 of the IV are used as raw UTF-8 bytes, giving a 256-bit key
// and a 128-bit IV. They are not decoded as hexadecimal, so upper and lower case matter.
const QString kChaveAes = QStringLiteral("0123456789abcdef0123456789ABCDEF");
const QString kIvAes = QStringLiteral("fedcba9876543210");

std::shared_ptr<const SignatureHelper> assinante(const QString& tag)
{
    return std::make_shared<SignatureHelper>(tag, assinex_test::a1(), true);
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// proxyApi stays empty, which means sending straight to the authority; the relay tests set it on
// the returned copy.
NFeWebServiceConfigurationDto linha(const FakeSefaz& f)
{
    NFeWebServiceConfigurationDto r;
    r.modelo = EnumModelo::NFCe;
    r.uf = QStringLiteral("SP");
    r.ambiente = EnumAmbiente::homologacao;
    r.versao = QStringLiteral("4.00");
    r.enderecoNfeAutorizacao = q(f.url(Servico::autorizacao));
    r.enderecoNfeRetAutorizacao = q(f.url(Servico::retAutorizacao));
    r.enderecoNfeConsulta = q(f.url(Servico::consultaProtocolo));
    r.enderecoNfeRecepcaoEvento = q(f.url(Servico::recepcaoEvento));
    r.enderecoNfeInutilizacao = q(f.url(Servico::inutilizacao));
    // The DF-e paths are written out by hand; the relay test compares the distribution path with
    // the server's log.
    r.enderecoDfeConsulta = q(f.baseUrl() + "/ws/NFeDistribuicaoDFe");
    r.enderecoDfeRecepcao = q(f.baseUrl() + "/ws/RecepcaoEvento");
    r.transmissaoSincrona = true;
    return r;
}

// The relay's token, key and IV are filled in for direct tests too, and come into play when the
// row has a proxyApi. One failure case shortens the deadline.
fiskaro::NFeRepositoryOpcoes opcoes(const FakeSefaz& f, std::chrono::milliseconds prazo = std::chrono::seconds(30))
{
    fiskaro::NFeRepositoryOpcoes o;
    o.certificadosConfiaveisExtras = QByteArray::fromStdString(f.caPem());
    o.prazo = prazo;
    o.relayToken = kToken;
    o.relayChave = kChaveAes;
    o.relayIv = kIvAes;
    return o;
}

// Number 1 can be reused from test to test, because each test has its own fake with its own memory
// of numbers.
XmlElement nfce(int numero = 1)
{
    return amostras::nfceDeItens(assinante(QStringLiteral("infNFe")), kSp, 2, numero).build();
}

QString chaveDe(const XmlElement& envi)
{
    // A std::function, because a lambda held in auto cannot call itself by name. The search goes
    // depth first and returns a pointer into envi, without copying the element.
    std::function<const XmlElement*(const XmlElement&)> achar = [&](const XmlElement& e) -> const XmlElement* {
        if (e.name() == QLatin1String("infNFe")) return &e;
        for (const XmlElement& c : e.children())
            if (const XmlElement* f = achar(c)) return f;
        return nullptr;
    };
    // The Id is NFe followed by the 44-digit key, so mid(3) leaves the key. envi must contain an
    // infNFe, since the pointer is used unchecked.
    return achar(envi)->attribute(QStringLiteral("Id"))->mid(3);
}

// Without grupo this reads the top code, such as a batch's 104. With protNFe or retEvento it goes
// down to infProt or infEvento for the item's own code, such as 100 or 135; among several such
// groups the last one counts. Anything missing gives an empty string, so the comparison fails and
// the test goes on.
QString cStatDe(const XmlElement& e, const QString& grupo = {})
{
    const XmlElement* g = grupo.isEmpty() ? &e : nullptr;
    if (!g)
        for (const XmlElement& c : e.children())
            if (c.name() == grupo) g = c.child(QStringLiteral("infProt")) ? c.child(QStringLiteral("infProt")) : c.child(QStringLiteral("infEvento"));
    return g ? g->childText(QStringLiteral("cStat")).value_or(QString()) : QString();
}

// What an operation throws: the kind and the text.
struct Falha {
    // One of prazo (deadline), socket (broken connection), outra (any other AppException), std
    // (any other standard exception) or nenhuma (nothing thrown).
    std::string tipo;
    QString texto;
    // Filled for socket failures; the other kinds leave 0.
    int codigo = 0;
};

template <typename F>
Falha falhaDe(F&& f)
{
    // Handlers are tried from top to bottom, so the two specific kinds stay above AppException and
    // std::exception, which could otherwise catch them first and hide the difference the tests
    // look for.
    try {
        f();
    } catch (const fiskaro::FiskaroConnectionException& e) {
        return {"prazo", e.message()};
    } catch (const fiskaro::FiskaroSocketException& e) {
        return {"socket", e.message(), e.codigo()};
    } catch (const AppException& e) {
        return {"outra", e.message()};
    } catch (const std::exception& e) {
        return {"std", QString::fromUtf8(e.what())};
    }
    return {"nenhuma", {}};
}

// The console lines written while the action runs.
QStringList console(const std::function<void()>& acao)
{
    // qInstallMessageHandler takes a plain function pointer, so the handler cannot capture the
    // local list and reaches it through this static pointer. That allows one capture at a time.
    static QStringList* linhas = nullptr;
    QStringList capturadas;
    linhas = &capturadas;
    const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { linhas->append(m); });
    // The action must not let an exception out: the lines after it restore the previous handler
    // and drop the pointer to the local list. Callers wrap failing operations in falhaDe for this
    // reason.
    acao();
    qInstallMessageHandler(anterior);
    linhas = nullptr;
    return capturadas;
}

}  // namespace

TEST(NFeWebServiceEnvelope, TheThreeEnvelopesAreJoinedWithoutWhitespace)
{
    // The texts are compared whole, so a single space or line break between the envelope's tags
    // fails the test.
    const QString decl = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    const QString abre = QStringLiteral(
        "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>");
    EXPECT_EQ(NFeWebService::envelopePadrao(QStringLiteral("NFeAutorizacao4"), QStringLiteral("<m/>")),
              decl + abre + "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\"><m/></nfeDadosMsg>"
                            "</soap12:Body></soap12:Envelope>");
    // This envelope declares the service's namespace under the prefix ns1, while the other two use
    // a default namespace; the message inside stays as given.
    EXPECT_EQ(NFeWebService::envelopeRetAutorizacao(QStringLiteral("<m/>")),
              decl + "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\" "
                     "xmlns:ns1=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4\"><soap12:Body><ns1:nfeDadosMsg><m/>"
                     "</ns1:nfeDadosMsg></soap12:Body></soap12:Envelope>");
    // Distribution wraps nfeDadosMsg in one more element, and the service's namespace goes on that
    // outer one.
    EXPECT_EQ(NFeWebService::envelopeDistribuicao(QStringLiteral("<m/>")),
              decl + abre + "<nfeDistDFeInteresse xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe\"><nfeDadosMsg><m/>"
                            "</nfeDadosMsg></nfeDistDFeInteresse></soap12:Body></soap12:Envelope>");
}

// Every operation that the issuing, the query, the cancellation and the voids use, sent directly
// to the authority: the exact headers, the envelope with the message unchanged, the answer's element.
TEST(NFeWebServiceDireto, EachOperationReachesItsServiceAndReturnsItsAnswer)
{
    FakeSefaz sefaz;
    const NFeWebService ws(assinex_test::a1(), linha(sefaz), opcoes(sefaz));
    // Built and signed once, so that the element sent can be compared below with the body the
    // server received.
    const XmlElement envi = nfce();
    const QString chave = chaveDe(envi);

    const XmlElement ret = ws.transmitir(envi);
    EXPECT_EQ(ret.name(), QStringLiteral("retEnviNFe"));
    EXPECT_EQ(cStatDe(ret), QStringLiteral("104"));
    EXPECT_EQ(cStatDe(ret, QStringLiteral("protNFe")), QStringLiteral("100"));
    EXPECT_EQ(sefaz.chavesAutorizadas(), std::set<std::string>{chave.toStdString()});
    const FakeSefaz::Recebido pedido = sefaz.recebidos().at(0);
    EXPECT_EQ(pedido.contentType, "application/soap+xml; charset=utf-8");
    EXPECT_EQ(pedido.soapAction, "NFeAutorizacao4");
    // Equality of the whole body shows that the signed message travels unchanged; reformatting it
    // on the way could break the signature.
    EXPECT_EQ(q(pedido.body), NFeWebService::envelopePadrao(QStringLiteral("NFeAutorizacao4"), fiskaro::toXmlString(envi)));

    const XmlElement sit = ws.consultar(amostras::consultaSituacao(chave).build());
    EXPECT_EQ(sit.name(), QStringLiteral("retConsSitNFe"));
    EXPECT_EQ(cStatDe(sit), QStringLiteral("100"));

    const std::optional<XmlElement> ev = ws.evento(amostras::cancelamento(chave, false, assinante(QStringLiteral("infEvento"))).build());
    // evento answers an optional, so its presence is asserted before the lines below dereference
    // it.
    ASSERT_TRUE(ev);
    EXPECT_EQ(cStatDe(*ev), QStringLiteral("128"));
    EXPECT_EQ(cStatDe(*ev, QStringLiteral("retEvento")), QStringLiteral("135"));
    // The same query gave 100 before the cancellation.
    EXPECT_EQ(cStatDe(ws.consultar(amostras::consultaSituacao(chave).build())), QStringLiteral("101"));

    const XmlElement inut = ws.inutilizar(amostras::inutilizacao(assinante(QStringLiteral("infInut"))).build());
    EXPECT_EQ(inut.name(), QStringLiteral("retInutNFe"));
    EXPECT_EQ(inut.child(QStringLiteral("infInut"))->childText(QStringLiteral("cStat")), QStringLiteral("102"));

    std::vector<std::string> acoes;
    for (const auto& r : sefaz.recebidos()) {
        acoes.push_back(r.soapAction);
        EXPECT_EQ(r.contentType, "application/soap+xml; charset=utf-8");
    }
    // Five calls gave five requests in the order of the calls, so nothing was retried or sent
    // twice.
    EXPECT_EQ(acoes, (std::vector<std::string>{"NFeAutorizacao4", "NFeConsultaProtocolo4", "NFeRecepcaoEvento4",
                                               "NFeConsultaProtocolo4", "NFeInutilizacao4"}));
}

TEST(NFeWebServiceDireto, AsynchronousBatchIsAnsweredByTheReceiptQuery)
{
    FakeSefaz sefaz;
    const NFeWebService ws(assinex_test::a1(), linha(sefaz), opcoes(sefaz));
    fiskaro::EnviNFe lote = amostras::nfceDeItens(assinante(QStringLiteral("infNFe")), kSp, 1, 7);
    // Asks for asynchronous processing: the batch is answered 103 with a receipt number and no
    // protocol yet.
    lote.indSinc = QStringLiteral("0");
    const XmlElement ret = ws.transmitir(lote.build());
    EXPECT_EQ(cStatDe(ret), QStringLiteral("103"));
    const QString nRec = ret.child(QStringLiteral("infRec"))->childText(QStringLiteral("nRec")).value();

    fiskaro::ConsReciNFe cons;
    cons.versao = QStringLiteral("4.00");
    cons.tpAmb = QStringLiteral("2");
    cons.nRec = nRec;
    // The scripted 105 goes to the first query and does not use up the receipt: the second query
    // still gets the result, and the third gets 106.
    sefaz.roteirizar(Servico::retAutorizacao, FakeSefaz::Roteiro::codigo(105));
    EXPECT_EQ(cStatDe(ws.consultarRetorno(cons.build())), QStringLiteral("105"));
    const XmlElement ok = ws.consultarRetorno(cons.build());
    EXPECT_EQ(ok.name(), QStringLiteral("retConsReciNFe"));
    EXPECT_EQ(cStatDe(ok), QStringLiteral("104"));
    EXPECT_EQ(cStatDe(ok, QStringLiteral("protNFe")), QStringLiteral("100"));
    EXPECT_EQ(cStatDe(ws.consultarRetorno(cons.build())), QStringLiteral("106"));
    // Index 0 is the batch and index 1 the first receipt query, which is logged although its
    // answer was scripted.
    EXPECT_EQ(sefaz.recebidos().at(1).soapAction, "NFeRetAutorizacao4");
    EXPECT_EQ(q(sefaz.recebidos().at(1).body), NFeWebService::envelopeRetAutorizacao(fiskaro::toXmlString(cons.build())));
}

// Statuses other than 200, with the authority's body; voids say it their own way. The console
// line carries the error text only.
TEST(NFeWebServiceFalhas, StatusTextsOfTheOperations)
{
    FakeSefaz sefaz;
    const NFeWebService ws(assinex_test::a1(), linha(sefaz), opcoes(sefaz));
    const XmlElement envi = nfce();
    // Scripts of one service are played in the order they were given, 403 and then 500. The void
    // has a queue of its own.
    sefaz.roteirizar(Servico::autorizacao, FakeSefaz::Roteiro::erroHttp(403, "proibido"));
    sefaz.roteirizar(Servico::autorizacao, FakeSefaz::Roteiro::erroHttp(500, "x"));
    sefaz.roteirizar(Servico::inutilizacao, FakeSefaz::Roteiro::erroHttp(500, "x"));
    Falha f403, f500, fInut;
    const QStringList linhas = console([&] {
        f403 = falhaDe([&] { ws.transmitir(envi); });
        f500 = falhaDe([&] { ws.transmitir(envi); });
        fInut = falhaDe([&] { ws.inutilizar(amostras::inutilizacao(assinante(QStringLiteral("infInut"))).build()); });
    });
    EXPECT_EQ(f403.tipo, "outra");
    // For 403 a fixed text takes the place of the body, here proibido; for 500 the body follows
    // the code.
    EXPECT_EQ(f403.texto, QStringLiteral("403 - Acesso negado."));
    EXPECT_EQ(f500.texto, QStringLiteral("500 - x"));
    EXPECT_EQ(fInut.texto, QStringLiteral("Status Code: 500\n\nx"));
    // Voids write nothing.
    EXPECT_EQ(linhas, QStringList({QStringLiteral("Erro ao transmitir nfe: 403 - Acesso negado."), QStringLiteral("Erro ao transmitir nfe: 500 - x")}));
}

// How each way of failing reaches the issuing service: the deadline, a broken connection, or any other.
TEST(NFeWebServiceFalhas, FailureKinds)
{
    FakeSefaz sefaz;
    const XmlElement envi = nfce();
    int portaFechada = 0;
    {
        // Opened just to obtain a port number. The server is destroyed at the end of the block, so
        // a later connection to that port is refused.
        test_support::FakeHttpServer fechado;
        portaFechada = fechado.port();
    }
    struct Caso {
        const char* nome;
        std::optional<FakeSefaz::Roteiro> roteiro;
        QString endereco;  // empty: the fake's
        std::string tipo;
        QString texto;     // how the message starts; empty: not checked
        // 0 leaves the code unchecked. The codes used below are libcurl's: 7 could not connect, 6
        // could not resolve the host, 52 the server closed without answering.
        int codigo = 0;
        std::chrono::milliseconds prazo{30000};
    };
    // The delayed answer takes 4 seconds against a deadline of 1, so the deadline ends that case.
    // The name under .invalid cannot resolve, because that ending is reserved for this use.
    const std::vector<Caso> casos = {
        {"prazo", FakeSefaz::Roteiro::atrasada(std::chrono::seconds(4)), {}, "prazo", QStringLiteral("Tempo de espera de resposta excedido."), 0,
         std::chrono::milliseconds(1000)},
        {"recusada", std::nullopt, QStringLiteral("https://127.0.0.1:%1/ws/NFeAutorizacao4").arg(portaFechada), "socket", {}, 7},
        {"sem nome", std::nullopt, QStringLiteral("https://nfe.nao-existe.invalid/ws/NFeAutorizacao4"), "socket", {}, 6},
        {"fechada sem resposta", FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::fecharSemResposta), {}, "socket", {}, 52},
        // A body cut short reads as a short transfer (CURLE_PARTIAL_FILE), not as a socket error.
        {"cortada no corpo", FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::cortarCorpo), {}, "outra",
         QStringLiteral("transfer closed with ")},
        {"xml malformado", FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::xmlMalformado), {}, "outra", {}},
        {"sem o elemento", FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::semElemento), {}, "outra",
         QStringLiteral("Resposta da SEFAZ sem o elemento \"retEnviNFe\".")},
        // Reading stops at 20 MB instead of buffering an endless answer until the deadline.
        {"resposta sem fim", FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::respostaSemFim), {}, "outra",
         QStringLiteral("Resposta da SEFAZ maior que 20 MB")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Nothing is scripted for the cases that go to another address: the unused script would
        // stay queued and be played in a later case.
        if (c.roteiro) sefaz.roteirizar(Servico::autorizacao, *c.roteiro);
        NFeWebServiceConfigurationDto row = linha(sefaz);
        if (!c.endereco.isEmpty()) row.enderecoNfeAutorizacao = c.endereco;
        // Address and deadline are given at construction, so each case needs a client of its own.
        const NFeWebService ws(assinex_test::a1(), row, opcoes(sefaz, c.prazo));
        const Falha f = falhaDe([&] { ws.transmitir(envi); });
        EXPECT_EQ(f.tipo, c.tipo) << f.texto.toStdString();
        if (!c.texto.isEmpty()) EXPECT_TRUE(f.texto.startsWith(c.texto)) << f.texto.toStdString();
        if (c.codigo) EXPECT_EQ(f.codigo, c.codigo) << f.texto.toStdString();
    }
    // The event is the one operation that answers none when its element is missing.
    sefaz.roteirizar(Servico::recepcaoEvento, FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::semElemento));
    const NFeWebService ws(assinex_test::a1(), linha(sefaz), opcoes(sefaz));
    EXPECT_FALSE(ws.evento(amostras::cancelamento(chaveDe(envi), false, assinante(QStringLiteral("infEvento"))).build()));
}

// The server's certificate is verified, and the authority refuses a client without a certificate
// of its CA: none of these is a broken connection, so a note is never taken for "maybe sent".
TEST(NFeWebServiceTls, UntrustedServerAndRefusedClientCertificatesAreTlsFailures)
{
    FakeSefaz sefaz;
    const XmlElement envi = nfce();
    const test_support::TestCa outraCa("Outra CA");
    test_support::A1Options a1;
    const Certificate deOutraCa = Certificate::load(QByteArray::fromStdString(test_support::makeA1Pkcs12(outraCa, a1)),
                                                    QString::fromStdString(a1.password));
    Certificate semCertificado = assinex_test::a1();
    // Without chain and key the client has nothing to present in the handshake. The note itself
    // was signed earlier with the complete certificate.
    semCertificado.chainCertBase64.reset();
    semCertificado.privateKeyCertBase64.reset();

    fiskaro::NFeRepositoryOpcoes semCa = opcoes(sefaz);
    // The client is left with no CA that vouches for the fake's certificate, so here it is the
    // client that refuses the server.
    semCa.certificadosConfiaveisExtras.clear();
    const Falha servidor = falhaDe([&] { NFeWebService(assinex_test::a1(), linha(sefaz), semCa).transmitir(envi); });
    EXPECT_EQ(servidor.tipo, "outra");
    // The operator reads what to install and where, never the library's English text.
    EXPECT_EQ(servidor.texto, QStringLiteral("O certificado do servidor da SEFAZ não é reconhecido nesta instalação. Instale a cadeia de "
                                             "certificados ICP-Brasil no arquivo indicado pela chave \"certificadosConfiaveisExtras\" "
                                             "das configurações da instalação."));

    for (const Certificate* c : std::vector<const Certificate*>{&deOutraCa, &semCertificado}) {
        // Read again for each certificate, because the count grows with every refusal.
        const int antes = sefaz.handshakesRecusados();
        const Falha f = falhaDe([&] { NFeWebService(*c, linha(sefaz), opcoes(sefaz)).transmitir(envi); });
        EXPECT_EQ(f.tipo, "outra") << f.texto.toStdString();
        EXPECT_TRUE(f.texto.startsWith(QStringLiteral("Conexão segura recusada pelo servidor: "))) << f.texto.toStdString();
        EXPECT_TRUE(sefaz.aguardarRecusados(antes + 1));
    }
    // After three failed transmissions the service has counted no request: each failure came
    // before the note was sent.
    EXPECT_EQ(sefaz.quantidade(Servico::autorizacao), 0u);

    // A key that does not match its certificate fails every request before any connection.
    Certificate trocada = assinex_test::a1();
    // Joins the certificate of one pair with the key of another.
    trocada.privateKeyCertBase64 = deOutraCa.privateKeyCertBase64;
    const NFeWebService ws(trocada, linha(sefaz), opcoes(sefaz));
    // Runs twice on the same client, so the second use must report the same error as the first.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(falhaDe([&] { ws.transmitir(envi); }).texto,
                  QStringLiteral("O certificado digital não pode ser usado na conexão com a SEFAZ."));
    EXPECT_EQ(sefaz.recebidos().size(), 0u);
}

namespace {

// The relay's expected cipher, computed by the openssl program.
QString opensslAes(const QString& texto)
{
    QProcess p;
    // openssl wants -K and -iv in hexadecimal, so the bytes of both texts are converted; -A keeps
    // the base64 on one line. The program must be on the path: if it cannot start, the result is
    // empty and the comparison fails.
    p.start(QStringLiteral("openssl"), {QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-K"),
                                        QString::fromLatin1(kChaveAes.toUtf8().toHex()), QStringLiteral("-iv"),
                                        QString::fromLatin1(kIvAes.toUtf8().toHex()), QStringLiteral("-base64"), QStringLiteral("-A")});
    p.write(texto.toUtf8());
    // enc reads to the end of its input, so it would not finish while this channel stayed open.
    p.closeWriteChannel();
    p.waitForFinished();
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

}  // namespace

TEST(NFeWebServiceRelay, EncryptAesMatchesOpenssl)
{
    // The texts exercise the padding to 16-byte blocks. 1234 fills one block; the second has 32
    // characters but 34 bytes in UTF-8, as ç and ã take two each, and grows to 48; the empty text
    // still gives a whole block.
    for (const QString& senha : {QStringLiteral("1234"), QStringLiteral("senha com acentuação e 16 bytes!"), QString()}) {
        SCOPED_TRACE(senha.toStdString());
        EXPECT_EQ(fiskaro::CryptUtils::encryptAES(senha, kChaveAes, kIvAes), opensslAes(senha));
    }
    // A key of 5 bytes is refused with an exception, not padded or cut to length.
    EXPECT_THROW(fiskaro::CryptUtils::encryptAES(QStringLiteral("1234"), QStringLiteral("curta"), kIvAes), fiskaro::FiskaroException);
}

// With a relay every operation but the DF-e ones goes to "<relay>/Proxy" as JSON with the
// certificate; the authority's answer comes back through it.
TEST(NFeWebServiceRelay, RelayCarriesTheEnvelopeAndTheCertificate)
{
    FakeSefaz sefaz;
    test_support::FakeHttpServer relay;
    const std::string resposta =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
        "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4\"><retConsReciNFe "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cStat>105</cStat></retConsReciNFe>"
        "</nfeResultMsg></soap:Body></soap:Envelope>";
    // The relay answers by itself and forwards nothing, so the 105 below shows that its answer is
    // read like one from the authority.
    relay.setDefault({200, resposta, "application/soap+xml"});
    NFeWebServiceConfigurationDto row = linha(sefaz);
    row.proxyApi = QString::fromStdString(relay.baseUrl());
    const Certificate cert = assinex_test::a1();
    const NFeWebService ws(cert, row, opcoes(sefaz));

    fiskaro::ConsReciNFe cons;
    cons.versao = QStringLiteral("4.00");
    cons.tpAmb = QStringLiteral("2");
    cons.nRec = QStringLiteral("351000000000001");
    EXPECT_EQ(cStatDe(ws.consultarRetorno(cons.build())), QStringLiteral("105"));
    const test_support::RecordedRequest r = relay.lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/Proxy");
    EXPECT_EQ(r.header("content-type"), "application/json");
    EXPECT_EQ(q(r.header("Chave")), kToken);
    // ordered_json keeps the members in the order they were written. Plain nlohmann::json sorts
    // them by name, and the check of the order would then say nothing about the text sent.
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(r.body);
    std::vector<std::string> chaves;
    for (auto it = j.begin(); it != j.end(); ++it) chaves.push_back(it.key());
    EXPECT_EQ(chaves, (std::vector<std::string>{"url", "soap", "certificado", "senhaCertificado", "soapAction"}));
    // The relay is told where to forward: this is the row's address for the service, not the
    // relay's own.
    EXPECT_EQ(q(j["url"]), row.enderecoNfeRetAutorizacao.value());
    EXPECT_EQ(q(j["soap"]), NFeWebService::envelopeRetAutorizacao(fiskaro::toXmlString(cons.build())));
    // The certificate file travels as plain base64, while its password goes encrypted with the key
    // and IV from the options.
    EXPECT_EQ(QByteArray::fromStdString(j["certificado"]), cert.bytes.toBase64());
    EXPECT_EQ(q(j["senhaCertificado"]), opensslAes(cert.password));
    EXPECT_EQ(q(j["soapAction"]), QStringLiteral("NFeRetAutorizacao4"));

    // DF-e calls go to the authority even so (which refuses an empty request by its schema).
    const XmlElement dfe = ws.consultarDFe(XmlElement(QStringLiteral("distDFeInt")));
    EXPECT_EQ(dfe.childText(QStringLiteral("cStat")), QStringLiteral("215"));
    // Still the one receipt query, so the DF-e call went past the relay. That also makes it entry
    // 0 in the fake's log.
    EXPECT_EQ(relay.requestCount(), 1u);
    EXPECT_EQ(sefaz.recebidos().at(0).path, "/ws/NFeDistribuicaoDFe");
    EXPECT_EQ(sefaz.recebidos().at(0).soapAction, "NFeDistribuicaoDFe");

    // A failure through the relay: its text on the console, never the body that carried the certificate.
    relay.setDefault({500, "falhou", "text/plain"});
    const QStringList linhas = console([&] { EXPECT_EQ(falhaDe([&] { ws.transmitir(nfce()); }).texto, QStringLiteral("500 - falhou")); });
    EXPECT_EQ(linhas, QStringList{QStringLiteral("Erro ao transmitir nfe: 500 - falhou")});
}

TEST(NFeWebServiceRelay, AbsentAddressesAndUnsafeRelaysReachNoServer)
{
    FakeSefaz sefaz;
    test_support::FakeHttpServer relay;
    fiskaro::ConsReciNFe cons;
    cons.versao = QStringLiteral("4.00");
    cons.tpAmb = QStringLiteral("2");
    cons.nRec = QStringLiteral("351000000000001");
    // Runs without and with a relay, because the service's address is needed either way: the relay
    // has to be told it.
    for (const std::optional<QString>& proxy : {std::optional<QString>(), std::optional<QString>(q(relay.baseUrl()))}) {
        NFeWebServiceConfigurationDto row = linha(sefaz);
        row.enderecoNfeRetAutorizacao.reset();
        row.proxyApi = proxy;
        const Falha f = falhaDe([&] { NFeWebService(assinex_test::a1(), row, opcoes(sefaz)).consultarRetorno(cons.build()); });
        EXPECT_EQ(f.texto, QStringLiteral("Endereço do serviço NFeRetAutorizacao4 da SEFAZ não configurado."));
    }
    // Plain http to a host name, a scheme other than http or https even on the loopback address,
    // and plain http to a private network address. The service address is present this time, so
    // the refusal is about the relay's.
    for (const char* proxy : {"http://relay.example.com", "ftp://127.0.0.1:1", "http://10.0.0.5:8080"}) {
        SCOPED_TRACE(proxy);
        NFeWebServiceConfigurationDto row = linha(sefaz);
        row.proxyApi = QString::fromLatin1(proxy);
        EXPECT_EQ(falhaDe([&] { NFeWebService(assinex_test::a1(), row, opcoes(sefaz)).consultarRetorno(cons.build()); }).texto,
                  QStringLiteral("Endereço do intermediador de envio recusado: use https."));
    }
    // Both kinds of refusal happen before a request goes out, with no trace at the relay or at the
    // authority.
    EXPECT_EQ(relay.requestCount(), 0u);
    EXPECT_EQ(sefaz.recebidos().size(), 0u);
}
