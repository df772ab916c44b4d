/*
 * Holds the NF-e and NFC-e settings while they are edited and carries them to and from a record.
 * The constructor fills part of the fields from its arguments and from fixed defaults; `fromDto`
 * overwrites them with a loaded record, the setters change single fields, and `toDto` collects the
 * result. The setters write through `action`, apart from the one for the additional information,
 * which is a plain member. Both conversions list the fields one by one, so a new field has to be
 * added to both or it is lost on its way through the store.
 */
#include "modules/administrativo/nfe_config/stores/nfe_config_store.h"

#include <QStringList>

#include "modules/administrativo/nfe_config/nfe_config_enums.h"

namespace {

// T is deduced from both arguments, so the value must have exactly the type the observable holds;
// a plain bool for an optional field does not compile. The value is not moved into the field,
// because it is still returned afterwards.
template <typename T>
T definir(Observable<T>& campo, T value)
{
    action([&] { campo = value; });
    return value;
}

}  // namespace

NfeConfigStore::NfeConfigStore(const Args& args)
{
    // Plain assignments without `action`: the store is still being built, so nothing can observe
    // it yet. Arguments left null leave their fields null.
    ambiente = args.ambiente;
    csc = args.csc;
    emitirNFeAutomaticamenteParaPessoaJuridica = args.emitirNFeAutomaticamenteParaPessoaJuridica;
    idCsc = args.idCsc;
    serieNfce = args.serieNfce;
    serieNfe = args.serieNfe;
    ultimoNumeroNfce = args.ultimoNumeroNfce;
    ultimoNumeroNfe = args.ultimoNumeroNfe;
    // `fromDto` refills this object and does not create one, so without it the certificate of a
    // loaded record would be dropped.
    certificadoDigital = std::make_shared<CertificadoDigitalStore>();
    // This and the next two are fixed starting values that the caller cannot pass in; `fromDto`
    // replaces them with those of the record, nulls included.
    tipoEmissaoNfce = EnumTipoEmissaoNfce::normal;
    motivoCancelamentoNfce = QStringLiteral("Operação cancelada pelo cliente");
    justificativaContingenciaNfce = QStringLiteral("Problemas técnicos ao transmitir NFC-e");
}

std::optional<EnumVersaoQrCode> NfeConfigStore::setVersaoQrCode(std::optional<EnumVersaoQrCode> v) { return definir(versaoQrCode, v); }
std::optional<int> NfeConfigStore::setIdCsc(std::optional<int> v) { return definir(idCsc, v); }
// Moving passes the string on without another copy; `v` is not used after this.
std::optional<QString> NfeConfigStore::setCsc(std::optional<QString> v) { return definir(csc, std::move(v)); }
std::optional<QString> NfeConfigStore::setMotivoCancelamentoNfce(std::optional<QString> v) { return definir(motivoCancelamentoNfce, std::move(v)); }
std::optional<int> NfeConfigStore::setSerieNfce(std::optional<int> v) { return definir(serieNfce, v); }
std::optional<int> NfeConfigStore::setSerieNfe(std::optional<int> v) { return definir(serieNfe, v); }
std::optional<int> NfeConfigStore::setUltimoNumeroNfce(std::optional<int> v) { return definir(ultimoNumeroNfce, v); }
std::optional<int> NfeConfigStore::setUltimoNumeroNfe(std::optional<int> v) { return definir(ultimoNumeroNfe, v); }
std::optional<EnumAmbiente> NfeConfigStore::setAmbiente(std::optional<EnumAmbiente> v) { return definir(ambiente, v); }
EnumTipoCrtNotaFiscal NfeConfigStore::setCodigoRegimeTributario(EnumTipoCrtNotaFiscal v) { return definir(codigoRegimeTributario, v); }
bool NfeConfigStore::setInformacoesPosHabilitado(bool v) { return definir(informacoesPosHabilitado, v); }
std::optional<bool> NfeConfigStore::setObrigatorioInformarInstituicaoFinanceira(std::optional<bool> v)
{
    return definir(obrigatorioInformarInstituicaoFinanceira, v);
}
std::optional<bool> NfeConfigStore::setObrigatorioInformarBandeiraCartao(std::optional<bool> v) { return definir(obrigatorioInformarBandeiraCartao, v); }
std::optional<bool> NfeConfigStore::setObrigatorioInformarNumeroAutorizacao(std::optional<bool> v)
{
    return definir(obrigatorioInformarNumeroAutorizacao, v);
}

// Null is stored and returned as false, true and false pass unchanged. The rule belongs to this
// setter and not to the field: `fromDto` can still put a null there.
bool NfeConfigStore::setImprimirComprovanteNaoFiscal(std::optional<bool> v)
{
    // The explicit optional is needed because `definir` deduces its type from both arguments, and
    // `value_or` yields a plain bool.
    definir(imprimirComprovanteNaoFiscal, std::optional<bool>(v.value_or(false)));
    return v.value_or(false);
}

// Same null rule as for the receipt flag: passing null switches the automatic NF-e off, and
// `toDto` then carries false, not null.
bool NfeConfigStore::setEmitirNFeAutomaticamenteParaPessoaJuridica(std::optional<bool> v)
{
    definir(emitirNFeAutomaticamenteParaPessoaJuridica, std::optional<bool>(v.value_or(false)));
    return v.value_or(false);
}

void NfeConfigStore::setTipoEmissaoNfce()
{
    action([&] {
        // Already normal means nothing is written, so an entry time that happens to be set stays.
        // A null type differs from normal and therefore continues: it becomes normal and the entry
        // time is cleared.
        if (tipoEmissaoNfce.peek() == EnumTipoEmissaoNfce::normal) return;
        tipoEmissaoNfce = EnumTipoEmissaoNfce::normal;
        dataHoraEntradaEmContingencia = std::nullopt;
    });
}

std::optional<QString> NfeConfigStore::setInformacoesAdicionais(std::optional<QString> v)
{
    // A plain member, not an observable: no `action` is used and no reaction learns of the change.
    informacoesAdicionais = v;
    return v;
}

void NfeConfigStore::fromDto(const std::optional<NfeConfigDto>& dto)
{
    if (!dto) return;
    const NfeConfigDto& d = *dto;
    // The whole record is written inside one action, so the load counts as a single change and not
    // as one per field.
    action([&] {
        base.fromBaseDtoFields(d.base);
        // The certificate store is kept and refilled in place, so whoever already holds the
        // pointer sees the new values. With a null pointer the certificate of the record is
        // skipped.
        if (const std::shared_ptr<CertificadoDigitalStore>& c = certificadoDigital.peek()) {
            // A record without a certificate is treated as an empty one. Skipping it would leave
            // the password and file of the previously loaded record in the store.
            const CertificadoDigitalDto cert = d.certificadoDigital.value_or(CertificadoDigitalDto{});
            c->senha = cert.senha;
            c->vencimento = cert.vencimento;
            c->sujeito = cert.sujeito;
            c->arquivo = cert.certificadoDigitalArquivo;
        }
        versaoQrCode = d.versaoQrCode;
        idCsc = d.idCsc;
        csc = d.csc;
        motivoCancelamentoNfce = d.motivoCancelamentoNfce;
        tipoEmissaoNfce = d.tipoEmissaoNfce;
        justificativaContingenciaNfce = d.justificativaContingenciaNfce;
        serieNfce = d.serieNfce;
        serieNfe = d.serieNfe;
        ultimoNumeroNfce = d.ultimoNumeroNfce;
        ultimoNumeroNfe = d.ultimoNumeroNfe;
        dataHoraEntradaEmContingencia = d.dataHoraEntradaEmContingencia;
        ambiente = d.ambiente;
        isNfcHabilitada = d.nfcHabilitada;
        informacoesPosHabilitado = d.informacoesPosHabilitado;
        obrigatorioInformarInstituicaoFinanceira = d.obrigatorioInformarInstituicaoFinanceira;
        obrigatorioInformarBandeiraCartao = d.obrigatorioInformarBandeiraCartao;
        obrigatorioInformarNumeroAutorizacao = d.obrigatorioInformarNumeroAutorizacao;
        imprimirComprovanteNaoFiscal = d.imprimirComprovanteNaoFiscal;
        emitirNFeAutomaticamenteParaPessoaJuridica = d.emitirNFeAutomaticamenteParaPessoaJuridica;
        codigoRegimeTributario = d.codigoRegimeTributario;
        // This field and the next are plain members; loading them does not trigger a reaction by
        // itself.
        uuidCertificadoDigital = d.uuidCertificadoDigital;
        informacoesAdicionais = d.informacoesAdicionais;
    });
}

NfeConfigDto NfeConfigStore::toDto() const
{
    NfeConfigDto d;
    d.base = base.toBaseDtoFields();
    // Whenever the certificate store exists the record gets a certificate, even if all its values
    // are null. A record loaded without one therefore comes back with an empty one, not with null.
    if (const std::shared_ptr<CertificadoDigitalStore>& c = certificadoDigital.peek()) d.certificadoDigital = c->toDto();
    else d.certificadoDigital.reset();
    d.versaoQrCode = versaoQrCode.peek();
    d.idCsc = idCsc.peek();
    d.csc = csc.peek();
    d.motivoCancelamentoNfce = motivoCancelamentoNfce.peek();
    d.tipoEmissaoNfce = tipoEmissaoNfce.peek();
    d.justificativaContingenciaNfce = justificativaContingenciaNfce.peek();
    d.serieNfce = serieNfce.peek();
    d.serieNfe = serieNfe.peek();
    d.ultimoNumeroNfce = ultimoNumeroNfce.peek();
    d.ultimoNumeroNfe = ultimoNumeroNfe.peek();
    d.dataHoraEntradaEmContingencia = dataHoraEntradaEmContingencia.peek();
    d.ambiente = ambiente.peek();
    d.nfcHabilitada = isNfcHabilitada.peek();
    d.informacoesPosHabilitado = informacoesPosHabilitado.peek();
    d.obrigatorioInformarInstituicaoFinanceira = obrigatorioInformarInstituicaoFinanceira.peek();
    d.obrigatorioInformarBandeiraCartao = obrigatorioInformarBandeiraCartao.peek();
    d.obrigatorioInformarNumeroAutorizacao = obrigatorioInformarNumeroAutorizacao.peek();
    // Has no setter here: it leaves as `fromDto` brought it in, unless a caller assigns the public
    // member directly.
    d.uuidCertificadoDigital = uuidCertificadoDigital;
    d.codigoRegimeTributario = codigoRegimeTributario.peek();
    d.imprimirComprovanteNaoFiscal = imprimirComprovanteNaoFiscal.peek();
    d.emitirNFeAutomaticamenteParaPessoaJuridica = emitirNFeAutomaticamenteParaPessoaJuridica.peek();
    d.informacoesAdicionais = informacoesAdicionais;
    return d;
}

// Covers the observables only: the base fields, the certificate's uuid and the additional
// information are left out. Null values are written as "null", which keeps them apart from 0 and
// false.
QString NfeConfigStore::toString() const
{
    const auto nulo = QStringLiteral("null");
    const auto num = [&](const std::optional<int>& v) { return v ? QString::number(*v) : nulo; };
    const auto txt = [&](const std::optional<QString>& v) { return v.value_or(nulo); };
    // A plain bool converts to an optional that is set, so the same helper also serves
    // `informacoesPosHabilitado` and the comparison on the last line.
    const auto flag = [&](const std::optional<bool>& v) { return v ? (*v ? QStringLiteral("true") : QStringLiteral("false")) : nulo; };
    const auto data = [&](const std::optional<QDateTime>& v) { return v ? v->toString(Qt::ISODate) : nulo; };
    const std::shared_ptr<CertificadoDigitalStore>& c = certificadoDigital.peek();
    // The CSC shows as *** as soon as it has a value and as "null" otherwise. The last entry is
    // derived from `ambiente` and is not a field of its own; a null environment gives false there.
    QStringList linhas{
        QStringLiteral("certificadoDigital: ") + (c ? c->toString() : nulo),
        QStringLiteral("versaoQrCode: ") + (versaoQrCode.peek() ? NfeConfigEnums::toString(*versaoQrCode.peek()) : nulo),
        QStringLiteral("idCsc: ") + num(idCsc.peek()),
        QStringLiteral("csc: ") + (csc.peek() ? QStringLiteral("***") : nulo),
        QStringLiteral("motivoCancelamentoNfce: ") + txt(motivoCancelamentoNfce.peek()),
        QStringLiteral("tipoEmissaoNfce: ") + (tipoEmissaoNfce.peek() ? NfeConfigEnums::toString(*tipoEmissaoNfce.peek()) : nulo),
        QStringLiteral("justificativaContingenciaNfce: ") + txt(justificativaContingenciaNfce.peek()),
        QStringLiteral("serieNfce: ") + num(serieNfce.peek()),
        QStringLiteral("serieNfe: ") + num(serieNfe.peek()),
        QStringLiteral("ultimoNumeroNfce: ") + num(ultimoNumeroNfce.peek()),
        QStringLiteral("ultimoNumeroNfe: ") + num(ultimoNumeroNfe.peek()),
        QStringLiteral("dataHoraEntradaEmContingencia: ") + data(dataHoraEntradaEmContingencia.peek()),
        QStringLiteral("ambiente: ") + (ambiente.peek() ? NfeConfigEnums::toString(*ambiente.peek()) : nulo),
        QStringLiteral("isNfcHabilitada: ") + flag(isNfcHabilitada.peek()),
        QStringLiteral("informacoesPosHabilitado: ") + flag(informacoesPosHabilitado.peek()),
        QStringLiteral("obrigatorioInformarInstituicaoFinanceira: ") + flag(obrigatorioInformarInstituicaoFinanceira.peek()),
        QStringLiteral("obrigatorioInformarBandeiraCartao: ") + flag(obrigatorioInformarBandeiraCartao.peek()),
        QStringLiteral("obrigatorioInformarNumeroAutorizacao: ") + flag(obrigatorioInformarNumeroAutorizacao.peek()),
        QStringLiteral("imprimirComprovanteNaoFiscal: ") + flag(imprimirComprovanteNaoFiscal.peek()),
        QStringLiteral("emitirNFeAutomaticamenteParaPessoaJuridica: ") + flag(emitirNFeAutomaticamenteParaPessoaJuridica.peek()),
        QStringLiteral("codigoRegimeTributario: ") + NfeConfigEnums::toString(codigoRegimeTributario.peek()),
        QStringLiteral("isAmbienteHomologacao: ") + flag(ambiente.peek() == EnumAmbiente::homologacao),
    };
    return linhas.join(QStringLiteral(",\n"));
}

std::shared_ptr<NfeConfigStore> NfeConfigStoreFactory::novo()
{
    // The fields not named here keep the constructor's defaults or stay null. `isNfcHabilitada` is
    // one of the null ones, so `habilitada()` is false for such a store until a record or a caller
    // sets the flag.
    NfeConfigStore::Args a;
    a.idCsc = 1;
    // Set, though without text: the optional has a value, so this is not the same as a null CSC.
    a.csc = QString();
    a.serieNfce = 0;
    a.ultimoNumeroNfce = 0;
    a.serieNfe = 0;
    a.ultimoNumeroNfe = 0;
    a.ambiente = EnumAmbiente::producao;
    // Starts as true here, while passing null to its setter gives false.
    a.emitirNFeAutomaticamenteParaPessoaJuridica = true;
    return std::make_shared<NfeConfigStore>(a);
}
