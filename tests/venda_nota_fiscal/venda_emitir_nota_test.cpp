/*
 * Issues notes for saved sales through the sale service against the fake authority and checks what
 * remains in the note table, in the sale row and in the sale held in memory. Each test saves a
 * sale, scripts the authority's reply if it needs other than the normal one, and calls
 * `emitirNotaFiscal`, which updates the sale passed to it. Failures are caught as exception
 * pointers so that their type, text and inner cause can be examined after the database has been
 * left as the service leaves it.
 */
#include <gtest/gtest.h>

#include "fiskaro/src/xml/xml_reader.h"
#include "modules/nota_fiscal/nota_fiscal_erros.h"
#include "modules/nota_fiscal/nota_fiscal_exceptions.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "nfe_support.h"
#include "test_pki.h"
#include "venda_nota_fiscal_support.h"

using namespace venda_nf;
using test_support::FakeSefaz;
using Servico = FakeSefaz::Servico;
using S = EnumSituacaoNotaFiscal;

namespace {

// Null means that the call returned normally. Holding the exception instead of testing it here
// lets each case rethrow it and match it by type.
template <typename F>
std::exception_ptr falha(F&& f)
{
    try {
        f();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Null gives the "(sem falha)" text, so an unexpected success shows up in a failed comparison. An
// exception that matches neither handler goes on to the caller.
QString texto(const std::exception_ptr& e)
{
    try {
        if (e) std::rethrow_exception(e);
    } catch (const AppException& a) {
        return a.message();
    } catch (const std::exception& s) {
        return QString::fromUtf8(s.what());
    }
    return QStringLiteral("(sem falha)");
}

// The cause inside an issuing failure.
std::exception_ptr causa(const std::exception_ptr& e)
{
    // Null comes back for no failure, for a failure of another type and for an issuing failure
    // without a cause. A non-null result thus proves both the wrapper and its content.
    try {
        if (e) std::rethrow_exception(e);
    } catch (const ExcEmissaoNotaFiscal& x) {
        return x.cause();
    } catch (...) {
    }
    return nullptr;
}

}  // namespace

class EmitirNotaTest : public NotaVendaTest {
protected:
    void SetUp() override
    {
        NotaVendaTest::SetUp();
        produto(QStringLiteral("p1"));
        produto(QStringLiteral("p2"));
    }
    // The order of the lines matters: p2 is the second one, which is what the rejection naming
    // item 2 relies on. The amounts are 2 × 10 + 1 × 5 = 25.
    VendaDto vendaSalva() { return salvar(venda({item(QStringLiteral("p1"), 2, 10), item(QStringLiteral("p2"), 1, 5)})); }
    QVariant idNaVenda(const VendaDto& v)
    {
        // Read from the row with plain SQL, so a link set in memory but not saved is noticed.
        return db().scalar(QStringLiteral("SELECT id_nota_fiscal FROM venda WHERE id_venda = ?"), {*v.base.id});
    }
    qint64 versaoNaVenda(const VendaDto& v)
    {
        return db().scalar(QStringLiteral("SELECT versao FROM venda WHERE id_venda = ?"), {*v.base.id}).toLongLong();
    }
    // Deleted notes keep their row with a deletion time, so the filter is what makes a discarded
    // note count as gone.
    qint64 notasVivas() { return contar(QStringLiteral("nota_fiscal"), QStringLiteral("data_hora_deletado IS NULL")); }
};

// Authorised at once: the note stored with its protocol and the signed batch, the sale row linked
// with its raised version, the record in memory the same as the row.
TEST_F(EmitirNotaTest, AutorizadaEVinculadaAVenda)
{
    VendaDto v = vendaSalva();
    // Kept aside because issuing raises the version on the same object.
    const int versao = v.versao;
    const NotaFiscalDto nota = service->emitirNotaFiscal(v);

    EXPECT_EQ(nota.situacao, S::autorizada);
    EXPECT_EQ(nota.modelo, EnumModelo::NFCe);
    EXPECT_EQ(nota.numero, 1);
    ASSERT_TRUE(nota.base.id);
    EXPECT_EQ(v.idNotaFiscal, nota.base.id);
    EXPECT_EQ(idNaVenda(v).toString(), *nota.base.id);
    EXPECT_EQ(versaoNaVenda(v), v.versao);
    EXPECT_GT(v.versao, versao);
    EXPECT_EQ(fake.chavesAutorizadas().count(nota.chaveAcesso.toStdString()), 1u);

    const std::optional<NotaFiscalDto> gravada = notas->getById(*nota.base.id);
    ASSERT_TRUE(gravada);
    EXPECT_TRUE(gravada->autorizacao.protocolo.has_value());
    const QByteArray enviado = gravada->autorizacao.xmlEnviado.value_or(QByteArray());
    EXPECT_EQ(fiskaro::parseXml(enviado).name(), QStringLiteral("enviNFe"));
    // The verifier's exit status is zero when the signature holds under the test authority's
    // certificate.
    EXPECT_EQ(nfe_test::xmlsecVerify(enviado, QString::fromStdString(test_support::sharedCa().certPem())), 0);
    EXPECT_EQ(fiskaro::parseXml(gravada->autorizacao.xmlRetornado.value_or(QByteArray())).name(), QStringLiteral("retEnviNFe"));
}

// A rejection leaves neither a live note nor a link; by code it names what to mend.
TEST_F(EmitirNotaTest, RejeicoesNaoDeixamNotaNemVinculo)
{
    const struct {
        const char* nome;
        EnumModelo modelo;
        FakeSefaz::Roteiro roteiro;
        std::function<void(const std::exception_ptr&)> confere;
    } casos[] = {
        {"209: dados da empresa", EnumModelo::NFCe, FakeSefaz::Roteiro::codigo(209),
         [](const std::exception_ptr& e) {
             // The handler reached is the check itself: any other type ends in the catch-all and
             // is reported with its text.
             try {
                 std::rethrow_exception(e);
             } catch (const ExcDadosEmpresaInvalido& x) {
                 EXPECT_TRUE(x.message().startsWith(QStringLiteral("Rejeição 209"))) << x.message().toStdString();
             } catch (...) {
                 ADD_FAILURE() << texto(e).toStdString();
             }
         }},
        {"nItem: a descrição da linha", EnumModelo::NFCe,
         FakeSefaz::Roteiro::codigo(778, "Rejeicao: Informado NCM inexistente [nItem: 2]"),
         [](const std::exception_ptr& e) {
             const std::exception_ptr c = causa(e);
             // An ASSERT inside a lambda returns from the lambda alone, so the database checks
             // after `confere` still run for this case.
             ASSERT_TRUE(c) << texto(e).toStdString();
             try {
                 std::rethrow_exception(c);
             } catch (const ExcRejeicao& r) {
                 EXPECT_EQ(r.codigo(), QStringLiteral("778"));
                 // Item 2 in the authority's reason points to the second sale line, so the
                 // description "Produto p2" is appended. The "Rejeicao:" prefix gives way to the
                 // code, here "Rejeição 778:".
                 EXPECT_EQ(r.message(), QStringLiteral("Rejeição 778: Informado NCM inexistente [nItem: 2] Produto p2"));
             } catch (...) {
                 ADD_FAILURE() << texto(c).toStdString();
             }
         }},
        {"sem nItem: o motivo e um espaço", EnumModelo::NFCe, FakeSefaz::Roteiro::codigo(778, "Rejeicao: Informado NCM inexistente"),
         [](const std::exception_ptr& e) {
             // Without an item number the description is empty, but the separating space stays, so
             // the expected text ends in a blank.
             EXPECT_EQ(texto(e), QStringLiteral("Rejeição 778: Informado NCM inexistente "));
         }},
        {"NF-e 726: endereço do destinatário", EnumModelo::NFe, FakeSefaz::Roteiro::codigo(726),
         [](const std::exception_ptr& e) {
             try {
                 std::rethrow_exception(e);
             } catch (const NFeSemEnderecoDoDestinatarioException& x) {
                 EXPECT_TRUE(x.podeEditarCliente());
                 EXPECT_FALSE(x.podeEscolherOutroCliente());
             } catch (...) {
                 ADD_FAILURE() << texto(e).toStdString();
             }
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        VendaDto v = vendaSalva();
        // The setting saved here is not put back. This is harmless as long as the NF-e case stays
        // last, because the NFC-e cases before it run on the original settings.
        if (c.modelo == EnumModelo::NFe) {
            NfeConfigDto cfg = config();
            cfg.emitirNFeAutomaticamenteParaPessoaJuridica = true;
            salvarConfig(cfg);
            v.cliente = clienteCompleto({}, QStringLiteral("11444777000161"));
        }
        fake.roteirizar(Servico::autorizacao, c.roteiro);
        const std::exception_ptr e = falha([&] { service->emitirNotaFiscal(v); });
        ASSERT_TRUE(e);
        c.confere(e);
        EXPECT_FALSE(v.idNotaFiscal);
        EXPECT_TRUE(idNaVenda(v).isNull());
        EXPECT_EQ(versaoNaVenda(v), v.versao);
        // Counted over the whole table, so a live note left by an earlier case would fail here as
        // well.
        EXPECT_EQ(notasVivas(), 0);
    }
}

// A failed exchange: the note stays undefined and linked; the retry sends that same note, and it
// is authorised without a new number.
TEST_F(EmitirNotaTest, FalhaDeComunicacaoORetentarEnviaAMesmaNota)
{
    VendaDto v = vendaSalva();
    fake.roteirizar(Servico::autorizacao, FakeSefaz::Roteiro::erroHttp(503, "Servico indisponivel"));
    const std::exception_ptr e = falha([&] { service->emitirNotaFiscal(v); });
    ASSERT_TRUE(e);
    EXPECT_TRUE(causa(e));
    ASSERT_TRUE(v.idNotaFiscal);
    // Copied so that the retry can be shown to return the same note and not just some authorised
    // one.
    const QString id = *v.idNotaFiscal;
    EXPECT_EQ(idNaVenda(v).toString(), id);
    EXPECT_EQ(versaoNaVenda(v), v.versao);
    EXPECT_EQ(notas->getById(id)->situacao, S::indefinida);
    EXPECT_TRUE(notas->getById(id)->pendente);

    EmitirNotaFiscalOpcoes o;
    // No new script is set, so the retry gets the fake's normal answer. One live note that still
    // has number 1 shows that the first was reused.
    o.tentarNovamente = true;
    const NotaFiscalDto nota = service->emitirNotaFiscal(v, o);
    EXPECT_EQ(nota.base.id, id);
    EXPECT_EQ(nota.situacao, S::autorizada);
    EXPECT_EQ(nota.numero, 1);
    EXPECT_EQ(notasVivas(), 1);
    EXPECT_EQ(idNaVenda(v).toString(), id);
    EXPECT_EQ(versaoNaVenda(v), v.versao);
}

// Offline after a failed attempt: a new contingency note, unsent and pending, replaces the
// failed one, which points to it; the sale holds the new one.
TEST_F(EmitirNotaTest, OfflineSubstituiANotaQueFalhou)
{
    VendaDto v = vendaSalva();
    fake.roteirizar(Servico::autorizacao, FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::fecharSemResposta));
    ASSERT_TRUE(falha([&] { service->emitirNotaFiscal(v); }));
    const QString falhou = *v.idNotaFiscal;

    // With the connection marked as down, the contingency note has to be made without reaching the
    // authority.
    conexao->online = false;
    EmitirNotaFiscalOpcoes o;
    o.emitirNotaOffline = true;
    const NotaFiscalDto nova = service->emitirNotaFiscal(v, o);
    EXPECT_NE(nova.base.id, falhou);
    EXPECT_TRUE(nova.offline);
    EXPECT_TRUE(nova.pendente);
    EXPECT_EQ(nova.situacao, S::naoEnviada);
    // The failed note keeps number 1, so its replacement takes the next one.
    EXPECT_EQ(nova.numero, 2);
    EXPECT_TRUE(QString::fromUtf8(*nova.autorizacao.xmlEnviado).contains(QStringLiteral("<tpEmis>9</tpEmis>")));
    EXPECT_EQ(notas->getById(falhou)->idNotaFiscalSubstituta, nova.base.id);
    EXPECT_EQ(idNaVenda(v).toString(), *nova.base.id);
    EXPECT_EQ(v.idNotaFiscal, nova.base.id);
}

// A sale whose note is not undefined is not issued again without the retry flag.
TEST_F(EmitirNotaTest, NotaPendenteEmOutraSituacao)
{
    VendaDto v = vendaSalva();
    service->emitirNotaFiscal(v);
    const QString id = *v.idNotaFiscal;
    // The count is compared after the refusal to show that the second call stopped before sending
    // anything.
    const auto recebidos = fake.recebidos().size();
    const std::exception_ptr e = falha([&] { service->emitirNotaFiscal(v); });
    EXPECT_EQ(texto(e), QStringLiteral("Erro ao tratar nota pendente.\nNota fiscal pendente da venda em situação diferente de indefinida."));
    EXPECT_EQ(fake.recebidos().size(), recebidos);
    EXPECT_EQ(v.idNotaFiscal, id);

    // The retry of an authorised note stops at the check.
    EmitirNotaFiscalOpcoes o;
    o.tentarNovamente = true;
    const std::exception_ptr r = falha([&] { service->emitirNotaFiscal(v, o); });
    EXPECT_TRUE(causa(r));
    EXPECT_TRUE(texto(r).contains(QStringLiteral("não pode ser emitida"))) << texto(r).toStdString();
}

// The model: an NF-e for a company buyer only when the settings say so.
TEST_F(EmitirNotaTest, ModeloPelaRegra)
{
    // Company buyer with the setting on gives an NF-e, the same buyer with it off an NFC-e, and a
    // person with it on an NFC-e. The documents carry their punctuation, so the rule has to cope
    // with masked input.
    const struct {
        QString cpf, cnpj;
        bool automatica;
        EnumModelo modelo;
    } casos[] = {{{}, QStringLiteral("11.444.777/0001-61"), true, EnumModelo::NFe},
                 {{}, QStringLiteral("11.444.777/0001-61"), false, EnumModelo::NFCe},
                 {QStringLiteral("123.456.789-09"), {}, true, EnumModelo::NFCe}};
    for (const auto& c : casos) {
        NfeConfigDto cfg = config();
        cfg.emitirNFeAutomaticamenteParaPessoaJuridica = c.automatica;
        salvarConfig(cfg);
        VendaDto v = vendaSalva();
        EmitirNotaFiscalOpcoes o;
        // The buyer is passed in the options and not set on the saved sale, so the model has to be
        // chosen from the options.
        o.cliente = clienteCompleto(c.cpf, c.cnpj);
        EXPECT_EQ(service->emitirNotaFiscal(v, o).modelo, c.modelo) << (c.cpf + c.cnpj).toStdString();
    }
}

