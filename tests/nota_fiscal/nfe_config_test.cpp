/*
 * Follows the NF-e settings from the service through the local repository into the single row of
 * config_nfe and back, comparing the raw columns with what the service returns. Around that path
 * it checks the validation rules, the enum codes, the global live copy that each save refreshes,
 * and the centralised base that is asked before the local write. Partial records are used on
 * purpose: switching off, adding a certificate and entering contingency must each leave the other
 * columns as they were. The live copy and the base context are installed globally, so a test has
 * to install them before the save it observes.
 */
#include <gtest/gtest.h>

#include "app_nfe_config_copy.h"
#include "db_test.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "nota_fiscal_support.h"
#include "utilvano/utils/encrypt.h"

namespace {

// Gives each test the database of DbTest and a repository; the tests build their own services on
// it, with or without a synchronisation client.
class NfeConfigTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db();
    }
    void TearDown() override
    {
        // The loader of an installed copy points into a CopiaContada local to the test body, which
        // is already destroyed at this point. Left installed, a later save could call into that
        // dead object.
        NfeConfigLiveCopy::install(nullptr);
        DbTest::TearDown();
    }
    // front() needs a row, so this may only be called after something was saved. Each call queries
    // again, so a Row taken earlier does not show later writes.
    Row linha() { return db().query(QStringLiteral("SELECT * FROM config_nfe")).front(); }
    std::shared_ptr<NfeConfigRepositoryLocal> repo = std::make_shared<NfeConfigRepositoryLocal>();
};

// Records what the global state store is told.
struct CopiaContada {
    std::shared_ptr<AppNfeConfigCopy> copia;
    int aberturas = 0;
    CopiaContada()
    {
        // The copy starts from no stored record. The second callback captures this, so a
        // CopiaContada must not be copied or moved once built.
        copia = std::make_shared<AppNfeConfigCopy>([] { return std::nullopt; },
                                                   [this](const QByteArray& b, const QString& s) {
                                                       // Counted before the load, so an attempt that fails
                                                       // to open is included in the number.
                                                       ++aberturas;
                                                       return Certificate::load(b, s);
                                                   });
        NfeConfigLiveCopy::install(copia);
    }
};

// Stands for the centralised base. Only post replaces the id, so finding "id-da-base" in the local
// row proves both that post was used and that its answer, not the record passed in, was stored.
struct FakeSinc : INfeConfigSincService {
    int chamadas = 0;
    NfeConfigDto post(const NfeConfigDto& r) override
    {
        ++chamadas;
        NfeConfigDto out = r;
        out.base.id = QStringLiteral("id-da-base");
        return out;
    }
    NfeConfigDto put(const NfeConfigDto& r) override { return ++chamadas, r; }
};

struct BaseAtiva : IBaseCentralizadaContext {
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return QStringLiteral("disp-1"); }
};

}  // namespace

// The whole record goes to its columns and back; the password never lies in clear; switching off
// writes only the switch.
TEST_F(NfeConfigTest, GravaLeESoODesligarMudaApenasAChave)
{
    NfeConfigDto c = nota_test::configCompleta(41);
    c.codigoRegimeTributario = EnumTipoCrtNotaFiscal::MEI;
    c.emitirNFeAutomaticamenteParaPessoaJuridica = true;
    c.informacoesAdicionais = QStringLiteral("Obrigado");
    NfeConfigService service(repo);
    service.saveOrUpdate(c);

    Row r = linha();
    // Two checks are needed: the column differs from the clear text, and decrypting it gives the
    // same text back.
    EXPECT_NE(r.text(u"senha"), QStringLiteral("1234"));
    EXPECT_EQ(Encrypt::decrypt(r.text(u"senha")), QStringLiteral("1234"));
    EXPECT_FALSE(r.text(u"csc").contains(QStringLiteral("CSCTESTE"))) << "the CSC is kept from whoever reads the file";
    EXPECT_EQ(Encrypt::decrypt(r.text(u"csc")), QStringLiteral("CSCTESTE0123456789"));
    EXPECT_EQ(r.text(u"motivo_cancelamento_nfce"), QStringLiteral("Operação cancelada pelo cliente"));
    EXPECT_EQ(r.text(u"justificativa_contingencia_nfce"), QStringLiteral("Problemas técnicos ao transmitir NFC-e"));
    EXPECT_EQ(r.text(u"versao_qrcode"), QStringLiteral("2"));
    // Enums are stored by their codes, MEI as 4, the same number crtByValue reads back; the QR
    // Code version is kept as text, and a false flag becomes 0.
    EXPECT_EQ(r.integer(u"codigo_regime_tributario"), 4);
    EXPECT_EQ(r.integer(u"ambiente"), 2);
    EXPECT_EQ(r.integer(u"obrigatorio_informar_bandeira_cartao"), 0);

    std::optional<NfeConfigDto> lido = service.getFirst();
    ASSERT_TRUE(lido && lido->certificadoDigital);
    EXPECT_EQ(lido->certificadoDigital->senha, QStringLiteral("1234"));
    EXPECT_EQ(lido->certificadoDigital->certificadoDigitalArquivo, c.certificadoDigital->certificadoDigitalArquivo);
    EXPECT_EQ(lido->ultimoNumeroNfce, 41);
    EXPECT_EQ(lido->codigoRegimeTributario, EnumTipoCrtNotaFiscal::MEI);
    EXPECT_EQ(lido->versaoQrCode, EnumVersaoQrCode::versao2);
    EXPECT_EQ(lido->motivoCancelamentoNfce, QStringLiteral("Operação cancelada pelo cliente"));
    EXPECT_EQ(lido->csc, QStringLiteral("CSCTESTE0123456789"));
    EXPECT_FALSE(lido->toString().contains(QStringLiteral("CSCTESTE")));

    // Taken before the switch-off, to prove below that this update leaves even the change time
    // alone.
    const QString alteradoAntes = r.text(u"data_hora_ultima_alteracao");
    NfeConfigDto desligado;
    // The base carries the id of the existing row. Everything else but the switch is left at its
    // defaults, and none of it may reach the columns: the CSC and the counter 41 must survive.
    desligado.base = lido->base;
    desligado.nfcHabilitada = false;
    service.saveOrUpdate(desligado);
    r = linha();
    EXPECT_EQ(r.integer(u"nfc_habilitada"), 0);
    EXPECT_EQ(Encrypt::decrypt(r.text(u"csc")), QStringLiteral("CSCTESTE0123456789"));
    EXPECT_EQ(r.integer(u"ultimo_numero_nfce"), 41);
    EXPECT_EQ(r.text(u"data_hora_ultima_alteracao"), alteradoAntes);
    lido = service.getFirst();
    EXPECT_FALSE(lido->habilitada());
    EXPECT_TRUE(lido->certificadoDigital);

    // A new row may be stored switched off: it takes the columns' defaults for what is unset.
    db().execute(QStringLiteral("DELETE FROM config_nfe"));
    NfeConfigDto novo = nota_test::configCompleta(7);
    novo.nfcHabilitada = false;
    novo.serieNfce = 3;
    // With the row deleted, the same false switch now leads to a full insert: series 3 is written,
    // and the null version ends up as the column's "3".
    novo.versaoQrCode = std::nullopt;
    service.saveOrUpdate(novo);
    r = linha();
    EXPECT_EQ(r.integer(u"nfc_habilitada"), 0);
    EXPECT_EQ(r.integer(u"serie_nfce"), 3);
    EXPECT_FALSE(r.text(u"id_config_nfe").isEmpty());
    EXPECT_EQ(r.text(u"versao_qrcode"), QStringLiteral("3"));
    db().execute(QStringLiteral("DELETE FROM config_nfe"));
    // Puts a complete row back for the direct edits below.
    NfeConfigDto deNovo = nota_test::configCompleta(41);
    service.saveOrUpdate(deNovo);

    // An empty password is an empty text; an empty file means no certificate at all.
    db().execute(QStringLiteral("UPDATE config_nfe SET senha = ''"));
    // The SQL goes past the encryption. The result must be present and empty, not null, since
    // validation treats a missing password and an empty one differently.
    EXPECT_EQ(service.getFirst()->certificadoDigital->senha, QString());
    db().execute(QStringLiteral("UPDATE config_nfe SET certificado_digital_arquivo = X''"));
    EXPECT_FALSE(service.getFirst()->certificadoDigital);
}

// A row of an earlier build holds the CSC in clear: it is read as it is and goes encrypted at
// the row's next write; an empty CSC stays empty.
TEST_F(NfeConfigTest, UmCscGuardadoEmClaroELidoEVoltaCifradoNaProximaGravacao)
{
    NfeConfigService service(repo);
    NfeConfigDto c = nota_test::configCompleta(5);
    service.saveOrUpdate(c);
    // "ABCD" and the 32 hexadecimal digits are also well-formed Base64, of 3 and 24 bytes, so text
    // that merely can be decoded must not be mistaken for an encrypted CSC.
    for (const QString& claro : {QStringLiteral("CSCTESTE0123456789"), QStringLiteral("ABCD"), QStringLiteral("0123456789abcdef0123456789ABCDEF")}) {
        // Written by SQL because a save through the service would encrypt it.
        db().execute(QStringLiteral("UPDATE config_nfe SET csc = ?"), {claro});
        NfeConfigDto lido = *service.getFirst();
        EXPECT_EQ(lido.csc, claro);
        // Saving the record just read, with nothing changed, is enough to replace the clear text.
        service.saveOrUpdate(lido);
        EXPECT_NE(linha().text(u"csc"), claro);
        EXPECT_EQ(Encrypt::decrypt(linha().text(u"csc")), claro);
        EXPECT_EQ(service.getFirst()->csc, claro);
    }
    db().execute(QStringLiteral("UPDATE config_nfe SET csc = ''"));
    NfeConfigDto vazio = *service.getFirst();
    // Null and empty are both accepted here.
    EXPECT_EQ(vazio.csc.value_or(QString()), QString());
}

TEST_F(NfeConfigTest, ValidacaoNaOrdemDasRegras)
{
    // Starts from a complete record and applies one change, so a case fails only through what its
    // lambda altered.
    const auto sem = [](auto mudar) {
        NfeConfigDto c = nota_test::configCompleta();
        mudar(c);
        return c;
    };
    // Where a case breaks two things, the expected message shows which rule runs first: without
    // password and QR Code version the password is reported, and with id 0 and no CSC the id is. A
    // null switch counts as on. An empty password or CSC passes because only null is missing,
    // whereas id 0 counts as not configured. Version 3 asks for neither id nor CSC.
    const struct {
        const char* nome;
        NfeConfigDto config;
        const char* erro;  // null: passes
    } casos[] = {
        {"completa", sem([](NfeConfigDto&) {}), nullptr},
        {"desligada não valida nada", sem([](NfeConfigDto& c) { c.nfcHabilitada = false, c.certificadoDigital.reset(); }), nullptr},
        {"chave nula valida tudo", sem([](NfeConfigDto& c) { c.nfcHabilitada.reset(), c.certificadoDigital.reset(); }),
         "Certificado Digital não encontrado"},
        {"sem arquivo", sem([](NfeConfigDto& c) { c.certificadoDigital->certificadoDigitalArquivo.reset(); }),
         "Certificado Digital não encontrado"},
        {"sem senha", sem([](NfeConfigDto& c) { c.certificadoDigital->senha.reset(), c.versaoQrCode.reset(); }),
         "Senha do certificado não encontrada"},
        {"senha vazia passa", sem([](NfeConfigDto& c) { c.certificadoDigital->senha = QString(); }), nullptr},
        {"sem versão", sem([](NfeConfigDto& c) { c.versaoQrCode.reset(); }), "Versão do QR Code não configurada"},
        {"v2 id 0 antes do CSC", sem([](NfeConfigDto& c) { c.idCsc = 0, c.csc.reset(); }), "Id CSC não configurado"},
        {"v2 sem id", sem([](NfeConfigDto& c) { c.idCsc.reset(); }), "Id CSC não configurado"},
        {"v2 sem CSC", sem([](NfeConfigDto& c) { c.csc.reset(); }), "CSC não configurado"},
        {"v2 CSC vazio passa", sem([](NfeConfigDto& c) { c.csc = QString(); }), nullptr},
        {"v3 sem CSC passa", sem([](NfeConfigDto& c) { c.versaoQrCode = EnumVersaoQrCode::versao3, c.idCsc.reset(), c.csc.reset(); }),
         nullptr},
        {"sem tipo de emissão", sem([](NfeConfigDto& c) { c.tipoEmissaoNfce.reset(); }), "Tipo emissão não configurado"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            repo->validate(c.config, false);
            // Reached only when validate does not throw, so a case that expects a message fails
            // here. In the catch, "(passa)" makes an unexpected refusal fail with its message
            // shown.
            EXPECT_EQ(c.erro, nullptr);
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.erro ? c.erro : "(passa)"));
        }
    }
}

TEST(NfeConfigEnumsTest, ValoresDescricoesERegraDeContingencia)
{
    EXPECT_EQ(NfeConfigEnums::crtByValue(2), EnumTipoCrtNotaFiscal::simplesNacional);
    EXPECT_EQ(NfeConfigEnums::crtByValue(4), EnumTipoCrtNotaFiscal::MEI);
    // A code outside the enum gives null and not a default, so 2 is no emission type although 9 is
    // contingency.
    EXPECT_EQ(NfeConfigEnums::tipoEmissaoByValue(2), std::nullopt);
    EXPECT_EQ(NfeConfigEnums::tipoEmissaoByValue(9), EnumTipoEmissaoNfce::contingencia);
    EXPECT_EQ(NfeConfigEnums::ambienteByValue(std::nullopt), std::nullopt);
    EXPECT_EQ(NfeConfigEnums::versaoQrCodeByValue(QStringLiteral("4")), std::nullopt);
    EXPECT_EQ(NfeConfigEnums::toString(EnumTipoEmissaoNfce::normal), QStringLiteral("EnumTipoEmissaoNfce.normal"));
    EXPECT_EQ(NfeConfigEnums::descricao(EnumVersaoQrCode::versao3), QStringLiteral("Versão 3.0"));
    // The state is compared without regard to case: "ce" in small letters is still refused, while
    // an unknown, empty state is allowed.
    EXPECT_FALSE(NfeConfigHelper::UfPodeEmitirOffline(QStringLiteral("ce")));
    EXPECT_TRUE(NfeConfigHelper::UfPodeEmitirOffline(QString()));
    EXPECT_TRUE(NfeConfigHelper::UfPodeEmitirOffline(QStringLiteral("SP")));
}

// Each write sets the live copy; the certificate is opened again only when its bytes changed.
TEST_F(NfeConfigTest, CopiaDoEstadoGlobalSoRecarregaCertificadoNovo)
{
    CopiaContada copia;
    NfeConfigService service(repo);
    NfeConfigDto c = nota_test::configCompleta();
    service.saveOrUpdate(c);
    EXPECT_EQ(copia.aberturas, 1);
    ASSERT_TRUE(copia.copia->certificado());

    // Only the CSC changes, so the copy must take the new record while the count of openings stays
    // at 1.
    c.csc = QStringLiteral("OUTRO");
    service.saveOrUpdate(c);
    EXPECT_EQ(copia.aberturas, 1);
    EXPECT_EQ(copia.copia->nfeConfigDto()->csc, QStringLiteral("OUTRO"));

    // One byte changed in the file: a different certificate for the store (it then fails to open).
    QByteArray& arquivo = *c.certificadoDigital->certificadoDigitalArquivo;
    // XOR with a non-zero value always changes the byte, and the size stays the same, so comparing
    // lengths alone would miss it.
    arquivo[arquivo.size() / 2] = static_cast<char>(arquivo[arquivo.size() / 2] ^ 0x55);
    service.saveOrUpdate(c);
    EXPECT_EQ(copia.aberturas, 2);
    EXPECT_FALSE(copia.copia->certificado()) << "a file that does not open leaves no certificate to sign with";

    NfeConfigDto desligado;
    desligado.base = c.base;
    desligado.nfcHabilitada = false;
    // This record has neither certificate nor CSC, yet the copy keeps "OUTRO": it must reflect the
    // stored row, not the partial record. The count stays at 2, so the file that failed to open is
    // not tried again.
    service.saveOrUpdate(desligado);
    EXPECT_FALSE(copia.copia->nfeConfigDto()->habilitada());
    EXPECT_EQ(copia.copia->nfeConfigDto()->csc, QStringLiteral("OUTRO")) << "the switch alone changed";
    EXPECT_EQ(copia.aberturas, 2);
}

// With the centralised base on, a switched-on record goes there first; without its client the
// save is refused before anything is written.
TEST_F(NfeConfigTest, BaseCentralizadaAntesDaGravacaoLocal)
{
    BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    NfeConfigDto c = nota_test::configCompleta();
    // Has no client, which is refused for a switched-on record while the base is active; the empty
    // table afterwards shows that the refusal came before the insert.
    NfeConfigService semCliente(repo);
    EXPECT_THROW(semCliente.saveOrUpdate(c), AppException);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_nfe")).toInt(), 0);

    auto sinc = std::make_shared<FakeSinc>();
    NfeConfigService service(repo, sinc);
    service.saveOrUpdate(c);
    EXPECT_EQ(sinc->chamadas, 1);
    EXPECT_EQ(linha().text(u"id_config_nfe"), QStringLiteral("id-da-base"));

    NfeConfigDto desligado;
    desligado.base = c.base;
    desligado.nfcHabilitada = false;
    // The service that refused the full record accepts this one: switching off needs no client and
    // stays local, even with the base active.
    semCliente.saveOrUpdate(desligado);
    EXPECT_EQ(sinc->chamadas, 1);
    EXPECT_EQ(linha().integer(u"nfc_habilitada"), 0);
}

// One settings row: a certificate for a database without one makes a switched-off row; for an
// existing row only the certificate changes. What comes back is what was stored.
TEST_F(NfeConfigTest, AdicionarCertificadoAtualizaAUnicaLinha)
{
    NfeConfigService service(repo);
    NfeConfigDto novo;
    novo.certificadoDigital = nota_test::configCompleta().certificadoDigital;
    const NfeConfigDto guardado = service.adicionarCertificado(novo);
    EXPECT_FALSE(guardado.habilitada());
    EXPECT_EQ(linha().integer(u"nfc_habilitada"), 0);
    EXPECT_EQ(guardado.certificadoDigital->senha, QStringLiteral("1234"));

    NfeConfigDto completa = nota_test::configCompleta(7);
    // Takes over the id of the row made above, so the save completes that row and does not add a
    // second one. The counter 7 is there to be found again after the next certificate.
    completa.base = guardado.base;
    service.saveOrUpdate(completa);

    NfeConfigDto outro;  // a fresh record, as the purchase screen may pass
    outro.certificadoDigital = completa.certificadoDigital;
    outro.certificadoDigital->senha = QStringLiteral("nova");
    outro.uuidCertificadoDigital = QStringLiteral("uuid-2");
    // The record passed has no id of the existing row, no counter and no switch set by the test.
    // The id, the 7 and the enabled state in the result therefore come from the stored row, and
    // only the certificate and its uuid come from the argument.
    const NfeConfigDto depois = service.adicionarCertificado(outro);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_nfe")).toInt(), 1);
    EXPECT_EQ(depois.base.id, guardado.base.id);
    EXPECT_TRUE(depois.habilitada());
    EXPECT_EQ(depois.ultimoNumeroNfce, 7);
    EXPECT_EQ(depois.certificadoDigital->senha, QStringLiteral("nova"));
    EXPECT_EQ(depois.uuidCertificadoDigital, QStringLiteral("uuid-2"));
}

TEST_F(NfeConfigTest, ContingenciaEContadorDeNumeros)
{
    NfeConfigService service(repo);
    NfeConfigDto c = nota_test::configCompleta(10);
    service.saveOrUpdate(c);
    c.tipoEmissaoNfce = EnumTipoEmissaoNfce::contingencia;
    c.dataHoraEntradaEmContingencia = QDateTime::currentDateTime();
    c.justificativaContingenciaNfce = QStringLiteral("Sem internet na loja");
    // A marker that must not be stored: the contingency update writes its own columns, and the CSC
    // check below proves that the rest of the record is ignored.
    c.csc = QStringLiteral("NAO-GRAVAR");
    service.updateNfcContingenciaOffline(c);
    Row r = linha();
    EXPECT_EQ(r.integer(u"tipo_emissao_nfce"), 9);
    EXPECT_EQ(r.text(u"justificativa_contingencia_nfce"), QStringLiteral("Sem internet na loja"));
    EXPECT_FALSE(r.isNull(u"data_hora_entrada_em_contingencia"));
    EXPECT_EQ(Encrypt::decrypt(r.text(u"csc")), QStringLiteral("CSCTESTE0123456789"));

    const auto numero = [this] { return linha().integer(u"ultimo_numero_nfce"); };
    // The counter methods work inside the caller's transaction, so each step opens one and commits
    // it before the number is read again.
    const auto em = [this](auto f) {
        Transaction txn(db());
        f(txn);
        txn.commit();
    };
    // From 10, advancing to 8 changes nothing and advancing to 12 gives 12. Going back works only
    // from the current number: 11 is ignored while the counter is at 12, and 12 brings it down to
    // 11.
    em([&](Transaction& t) { repo->avancarUltimoNumero(true, 8, t); });
    EXPECT_EQ(numero(), 10) << "a lower number never moves the counter back";
    em([&](Transaction& t) { repo->avancarUltimoNumero(true, 12, t); });
    EXPECT_EQ(numero(), 12);
    em([&](Transaction& t) { repo->recuarUltimoNumero(true, 11, t); });
    EXPECT_EQ(numero(), 12) << "a later note took a number since";
    em([&](Transaction& t) { repo->recuarUltimoNumero(true, 12, t); });
    EXPECT_EQ(numero(), 11);
    // The true passed above selects the NFC-e counter; the NF-e one must not have moved.
    EXPECT_EQ(linha().integer(u"ultimo_numero_nfe"), 0);
}
