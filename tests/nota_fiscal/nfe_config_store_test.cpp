/*
 * Exercises the settings store on its own, without a database or service: records go in through
 * fromDto, are changed by the store's actions and come out through toDto or toString. One filled
 * record, built afresh on each call, feeds most of the tests, so the loaded record and the
 * expected one are separate objects. Fields are mostly read with peek(); a Computed stands in
 * where a value has to follow a later change of the store.
 */
#include <gtest/gtest.h>

#include "modules/administrativo/nfe_config/stores/nfe_config_store.h"

namespace nfe_store_test {

// The values differ from the start values checked for novo(), for instance idCsc 3 against 1 and
// MEI against simplesNacional, so a field left behind by a copy shows up. The series 2 and 4 and
// the counters 57 and 12 also differ from each other, which exposes a swap between NFC-e and NF-e.
NfeConfigDto registroCompleto()
{
    NfeConfigDto d;
    d.base.id = QStringLiteral("id-1");
    d.base.dataHoraCriado = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    // The initialisation goes by position: password, expiry, subject, file. The password and the
    // file bytes are also the exact texts that the toString test searches for, so a change here
    // has to be made there too.
    d.certificadoDigital = CertificadoDigitalDto{QStringLiteral("senha-secreta"), QDateTime(QDate(2027, 5, 6), QTime(0, 0)),
                                                 QStringLiteral("CN=EMPRESA:11222333000181"), QByteArray("PFX-BYTES")};
    d.versaoQrCode = EnumVersaoQrCode::versao2;
    d.idCsc = 3;
    d.csc = QStringLiteral("CSC-SECRETO");
    d.motivoCancelamentoNfce = QStringLiteral("Motivo");
    d.tipoEmissaoNfce = EnumTipoEmissaoNfce::contingencia;
    d.justificativaContingenciaNfce = QStringLiteral("Justificativa");
    d.serieNfce = 2;
    d.serieNfe = 4;
    d.ultimoNumeroNfce = 57;
    d.ultimoNumeroNfe = 12;
    d.dataHoraEntradaEmContingencia = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    d.ambiente = EnumAmbiente::homologacao;
    d.nfcHabilitada = true;
    d.informacoesPosHabilitado = true;
    // These three flags hold true, false and null, so the round trip can tell an unset flag from
    // one that was switched off.
    d.obrigatorioInformarInstituicaoFinanceira = true;
    d.obrigatorioInformarBandeiraCartao = false;
    d.obrigatorioInformarNumeroAutorizacao = std::nullopt;
    d.uuidCertificadoDigital = QStringLiteral("uuid-1");
    d.codigoRegimeTributario = EnumTipoCrtNotaFiscal::MEI;
    d.imprimirComprovanteNaoFiscal = true;
    d.emitirNFeAutomaticamenteParaPessoaJuridica = false;
    d.informacoesAdicionais = QStringLiteral("Info");
    return d;
}

TEST(NfeConfigStore, NovoGivesTheStartValuesOfACompanyWithoutSettings)
{
    const NfeConfigDto d = NfeConfigStoreFactory::novo()->toDto();
    EXPECT_EQ(d.idCsc, 1);
    EXPECT_EQ(d.csc, QString());
    EXPECT_EQ(d.serieNfce, 0);
    EXPECT_EQ(d.ultimoNumeroNfce, 0);
    EXPECT_EQ(d.serieNfe, 0);
    EXPECT_EQ(d.ultimoNumeroNfe, 0);
    EXPECT_EQ(d.ambiente, EnumAmbiente::producao);
    EXPECT_EQ(d.tipoEmissaoNfce, EnumTipoEmissaoNfce::normal);
    EXPECT_EQ(d.motivoCancelamentoNfce, QStringLiteral("Operação cancelada pelo cliente"));
    EXPECT_EQ(d.justificativaContingenciaNfce, QStringLiteral("Problemas técnicos ao transmitir NFC-e"));
    EXPECT_EQ(d.codigoRegimeTributario, EnumTipoCrtNotaFiscal::simplesNacional);
    EXPECT_FALSE(d.informacoesPosHabilitado);
    EXPECT_EQ(d.emitirNFeAutomaticamenteParaPessoaJuridica, true);
    EXPECT_FALSE(d.versaoQrCode.has_value());
    EXPECT_FALSE(d.nfcHabilitada.has_value()) << "the record's own default must not leak in";
    // The certificate record itself exists, but its four fields are null. The || asks each
    // optional whether it holds a value, so a present but empty password would fail here as well.
    ASSERT_TRUE(d.certificadoDigital.has_value());
    EXPECT_FALSE(d.certificadoDigital->senha || d.certificadoDigital->vencimento || d.certificadoDigital->sujeito ||
                 d.certificadoDigital->certificadoDigitalArquivo);
    EXPECT_TRUE(d.base.id.has_value());
    EXPECT_FALSE(d.base.dataHoraCriado.has_value());

    // A bare store leaves the constructor's fields unset.
    const NfeConfigDto vazio = NfeConfigStore().toDto();
    // Again presence is tested, not content: a stored 0 or false would fail, because only null
    // counts as unset.
    EXPECT_FALSE(vazio.idCsc || vazio.serieNfce || vazio.ambiente || vazio.emitirNFeAutomaticamenteParaPessoaJuridica);
}

TEST(NfeConfigStore, FromDtoAndToDtoCarryEveryFieldNullsIncluded)
{
    NfeConfigStore s;
    s.fromDto(registroCompleto());
    const NfeConfigDto d = s.toDto();
    const NfeConfigDto e = registroCompleto();
    EXPECT_EQ(d.base.id, e.base.id);
    EXPECT_EQ(d.base.dataHoraCriado, e.base.dataHoraCriado);
    ASSERT_TRUE(d.certificadoDigital);
    EXPECT_EQ(d.certificadoDigital->senha, e.certificadoDigital->senha);
    EXPECT_EQ(d.certificadoDigital->vencimento, e.certificadoDigital->vencimento);
    EXPECT_EQ(d.certificadoDigital->sujeito, e.certificadoDigital->sujeito);
    EXPECT_EQ(d.certificadoDigital->certificadoDigitalArquivo, e.certificadoDigital->certificadoDigitalArquivo);
    EXPECT_EQ(d.versaoQrCode, e.versaoQrCode);
    EXPECT_EQ(d.idCsc, e.idCsc);
    EXPECT_EQ(d.csc, e.csc);
    EXPECT_EQ(d.motivoCancelamentoNfce, e.motivoCancelamentoNfce);
    EXPECT_EQ(d.tipoEmissaoNfce, e.tipoEmissaoNfce);
    EXPECT_EQ(d.justificativaContingenciaNfce, e.justificativaContingenciaNfce);
    EXPECT_EQ(d.serieNfce, 2);
    EXPECT_EQ(d.serieNfe, 4);
    EXPECT_EQ(d.ultimoNumeroNfce, 57);
    EXPECT_EQ(d.ultimoNumeroNfe, 12);
    EXPECT_EQ(d.dataHoraEntradaEmContingencia, e.dataHoraEntradaEmContingencia);
    EXPECT_EQ(d.ambiente, EnumAmbiente::homologacao);
    EXPECT_EQ(d.nfcHabilitada, true);
    EXPECT_TRUE(d.informacoesPosHabilitado);
    EXPECT_EQ(d.obrigatorioInformarInstituicaoFinanceira, true);
    EXPECT_EQ(d.obrigatorioInformarBandeiraCartao, false);
    EXPECT_FALSE(d.obrigatorioInformarNumeroAutorizacao.has_value());
    EXPECT_EQ(d.uuidCertificadoDigital, e.uuidCertificadoDigital);
    EXPECT_EQ(d.codigoRegimeTributario, EnumTipoCrtNotaFiscal::MEI);
    EXPECT_EQ(d.imprimirComprovanteNaoFiscal, true);
    EXPECT_EQ(d.emitirNFeAutomaticamenteParaPessoaJuridica, false);
    EXPECT_EQ(d.informacoesAdicionais, e.informacoesAdicionais);

    // Nulls overwrite; a record without certificate empties the certificate store.
    NfeConfigDto nulo;
    // The explicit resets make these nulls certain, whatever a default-built record holds. The
    // store still has the full record from above, so each null has a value to overwrite.
    nulo.certificadoDigital.reset();
    nulo.csc.reset();
    nulo.serieNfce.reset();
    s.fromDto(nulo);
    // The inner certificate store stays in place and is still dereferenced here; only its fields
    // become null.
    EXPECT_FALSE(s.certificadoDigital.peek()->arquivo.peek().has_value());
    EXPECT_FALSE(s.certificadoDigital.peek()->senha.peek().has_value());
    EXPECT_FALSE(s.csc.peek().has_value());
    EXPECT_FALSE(s.serieNfce.peek().has_value());
    EXPECT_FALSE(s.uuidCertificadoDigital.has_value());

    s.fromDto(std::nullopt);  // nothing
    EXPECT_FALSE(s.csc.peek().has_value());
}

TEST(NfeConfigStore, ActionsLeavingContingencyAndComputedEnvironment)
{
    NfeConfigStore s;
    s.fromDto(registroCompleto());
    // Called without an argument on a record in contingency, the action returns to normal emission
    // and clears the entry time, while the justification text is kept.
    s.setTipoEmissaoNfce();
    EXPECT_EQ(s.tipoEmissaoNfce.peek(), EnumTipoEmissaoNfce::normal);
    EXPECT_FALSE(s.dataHoraEntradaEmContingencia.peek().has_value());
    EXPECT_EQ(s.justificativaContingenciaNfce.peek(), QStringLiteral("Justificativa"));

    // In normal emission an entry time (however it got there) stays.
    const QDateTime t(QDate(2026, 4, 4), QTime(4, 4));
    // The time is assigned directly because the call above cleared it. Clearing belongs to the
    // step out of contingency, not to every call of the action.
    s.dataHoraEntradaEmContingencia = t;
    s.setTipoEmissaoNfce();
    EXPECT_EQ(s.dataHoraEntradaEmContingencia.peek(), t);

    // A null argument is turned into false, both in the returned value and in the field, which
    // held true until here.
    EXPECT_FALSE(s.setImprimirComprovanteNaoFiscal(std::nullopt));
    EXPECT_EQ(s.imprimirComprovanteNaoFiscal.peek(), false);
    EXPECT_FALSE(s.setEmitirNFeAutomaticamenteParaPessoaJuridica(std::nullopt));
    EXPECT_EQ(s.emitirNFeAutomaticamenteParaPessoaJuridica.peek(), false);
    EXPECT_EQ(s.setSerieNfce(9), 9);

    // The value must follow each setAmbiente: true for the loaded record, false after producao,
    // true again after homologacao. The lambda holds s by reference, so s has to outlive the
    // Computed, which the order of declaration gives.
    Computed<bool> homologacao([&] { return s.isAmbienteHomologacao(); });
    EXPECT_TRUE(homologacao());
    s.setAmbiente(EnumAmbiente::producao);
    EXPECT_FALSE(homologacao());
    s.setAmbiente(EnumAmbiente::homologacao);
    EXPECT_TRUE(homologacao());
}

TEST(NfeConfigStore, TextFormsLeaveOutPasswordFileAndCsc)
{
    NfeConfigStore s;
    s.fromDto(registroCompleto());
    const QString texto = s.toString();
    EXPECT_FALSE(texto.contains(QStringLiteral("senha-secreta")));
    EXPECT_FALSE(texto.contains(QStringLiteral("PFX-BYTES")));
    EXPECT_FALSE(texto.contains(QStringLiteral("CSC-SECRETO")));
    // The file could also leak in encoded form, so its Base64 text is searched for besides the raw
    // bytes.
    EXPECT_FALSE(texto.contains(QString::fromLatin1(QByteArray("PFX-BYTES").toBase64())));
    // The password appears as a fixed mask, not as a missing entry. Together the checks below pin
    // the layout: certificate first, entries parted by a comma and a line break, and the computed
    // environment last.
    EXPECT_TRUE(texto.startsWith(QStringLiteral("certificadoDigital: senha: ***,\nvencimento: ")));
    EXPECT_TRUE(texto.contains(QStringLiteral("sujeito: CN=EMPRESA:11222333000181")));
    EXPECT_TRUE(texto.contains(QStringLiteral(",\nserieNfce: 2,\n")));
    EXPECT_TRUE(texto.endsWith(QStringLiteral("isAmbienteHomologacao: true")));
}

}  // namespace nfe_store_test
