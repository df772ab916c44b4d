/*
 * Turns NF-e documents into purchase invoice records and moves their XML in and out of its zipped
 * form. A DF-e summary gives a record still waiting for its XML, while a complete processed
 * invoice gives one pending entry; both are checked in full before the record is filled. The XML
 * is plain when fromNfeProc returns, so compactarXmlNotaFiscalCompra must run before
 * descompactarZipXml or toNFe can read it back. Missing or malformed data is reported as
 * AppException with a message for the user.
 */
#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"

#include <stdexcept>

#include <QRegularExpression>

#include "fiskaro/src/distribuicao/dist_dfe_int.h"
#include "fiskaro/src/nfe/chave_acesso_nfe.h"
#include "fiskaro/src/nfe/det.h"
#include "fiskaro/src/nfe/nfe.h"
#include "fiskaro/src/retorno/ret_envi_nfe.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/numero_externo.h"
#include "shared/utils/uuid_generator.h"
#include "shared/utils/zip_utils.h"
#include "utilvano/utils/date_time_utils.h"
#include "utilvano/utils/local_time.h"

std::optional<EnumSituacaoNotaFiscalCompra> situacaoNotaFiscalCompraByValue(std::optional<qint64> value)
{
    // The range check comes before the cast, so a stored number such as 0 or 4 gives nothing
    // instead of an enum value without a name.
    if (value && *value >= 1 && *value <= 3) return static_cast<EnumSituacaoNotaFiscalCompra>(*value);
    return std::nullopt;
}

QString textoSituacaoNotaFiscalCompra(EnumSituacaoNotaFiscalCompra situacao)
{
    switch (situacao) {
    case EnumSituacaoNotaFiscalCompra::aguardandoXml: return QStringLiteral("Aguardando XML");
    case EnumSituacaoNotaFiscalCompra::entradaPendente: return QStringLiteral("Entrada pendente");
    case EnumSituacaoNotaFiscalCompra::entradaRealizada: return QStringLiteral("Entrada realizada");
    }
    return {};
}

std::optional<EnumTipoManifestacao> tipoManifestacaoByValue(std::optional<qint64> value)
{
    // An empty optional equals neither code, so it needs no test of its own and falls through to
    // the empty result.
    if (value == 210200) return EnumTipoManifestacao::confirmacaoOperacao;
    if (value == 210210) return EnumTipoManifestacao::cienciaOperacao;
    return std::nullopt;
}

QString descricaoTipoManifestacao(EnumTipoManifestacao tipo)
{
    switch (tipo) {
    case EnumTipoManifestacao::confirmacaoOperacao: return QStringLiteral("Confirmacao da Operacao");
    case EnumTipoManifestacao::cienciaOperacao: return QStringLiteral("Ciencia da Operacao");
    }
    return {};
}

bool chaveAcessoValida(const QString& chave)
{
    // Checks the form only: exactly 44 ASCII digits, with no spaces or separators. The check digit
    // is not verified.
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{44}$"));
    return digitos.match(chave).hasMatch();
}

void validarChaveAcesso(const QString& chave)
{
    if (!chaveAcessoValida(chave)) throw AppException(QStringLiteral("A chave de acesso deve ter 44 dígitos."));
}

namespace {

// Absent, empty and only spaces all count as not filled.
bool vazioNota(const fiskaro::Texto& t) { return !t || t->trimmed().isEmpty(); }

// The item is passed with its article, as "a série", to complete the sentence. Being noreturn, it
// lets callers dereference a value right after the check that would have called it.
[[noreturn]] void naoObtido(const char* item)
{
    throw AppException(QStringLiteral("Não foi possível obter %1.").arg(QString::fromUtf8(item)));
}

// Series and number as the layout writes them: up to 3 and 9 digits, no sign.
std::optional<int> inteiroNota(const fiskaro::Texto& t, int digitos)
{
    if (!t) return std::nullopt;
    const std::optional<qint64> v = NumeroExterno::inteiroNFe(*t, digitos);
    // The narrowing cannot overflow: with at most 9 digits the largest value is 999999999, below
    // the int limit of 2147483647.
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}

std::optional<double> numeroNota(const fiskaro::Texto& t)
{
    // Absent and malformed both come back empty, so callers need a single test for either.
    if (!t) return std::nullopt;
    return NumeroExterno::decimalNFe(*t, NumeroExterno::kValorNFe);
}

QDateTime dataHoraNota(const QString& texto)
{
    try {
        return DateTimeUtils::parseIfNotNull(texto).value_or(QDateTime());
    } catch (const std::invalid_argument&) {
        // The parser's own exception becomes an AppException that quotes the rejected text.
        // Callers have already refused a blank one.
        throw AppException(QStringLiteral("Data e hora de emissão inválida: %1").arg(texto));
    }
}

// The order of the arguments is the preference: xFant before xNome, CNPJ before CPF. The second is
// used only when the first is absent or empty.
QString primeiroPreenchido(const fiskaro::Texto& a, const fiskaro::Texto& b)
{
    if (a && !a->isEmpty()) return *a;
    return b.value_or(QString());
}

[[noreturn]] void xmlInvalido() { throw AppException(QStringLiteral("XML da nota fiscal inválido.")); }

}  // namespace

std::optional<QString> textoICMSST(const fiskaro::IcmsItem& icms)
{
    // Each ICMS choice keeps its own fields: its written element is where the value is found.
    return icms.build().childText(QStringLiteral("vICMSST"));
}

// Runs while the record is being built, so an unreadable item number refuses the invoice before it
// is stored. Absent fields pass; only text that is present and does not fit its layout size is an
// error.
void validarNumerosItensNFe(const fiskaro::NFe& nfe)
{
    if (!nfe.infNFe) return;
    using NumeroExterno::CampoNFe;
    for (const fiskaro::Det& det : nfe.infNFe->det) {
        const QString item = det.nItem.value_or(QString());
        const auto checar = [&item](const char* campo, const fiskaro::Texto& texto, CampoNFe tamanho) {
            // All three texts go in through one arg call, so a "%1" inside the file's own text is
            // not taken for a placeholder. A qCom of "abc" in item 2 gives: Valor inválido em qCom
            // do item 2: "abc".
            if (texto && !NumeroExterno::decimalNFe(*texto, tamanho))
                throw AppException(QStringLiteral("Valor inválido em %1 do item %2: \"%3\".").arg(QString::fromLatin1(campo), item, *texto));
        };
        if (det.prod) {
            const fiskaro::Prod& p = *det.prod;
            checar("qCom", p.qCom, NumeroExterno::kQuantidadeNFe);
            checar("vUnCom", p.vUnCom, NumeroExterno::kValorUnitarioNFe);
            checar("vProd", p.vProd, NumeroExterno::kValorNFe);
            checar("qTrib", p.qTrib, NumeroExterno::kQuantidadeNFe);
            checar("vUnTrib", p.vUnTrib, NumeroExterno::kValorUnitarioNFe);
            checar("vFrete", p.vFrete, NumeroExterno::kValorNFe);
            checar("vSeg", p.vSeg, NumeroExterno::kValorNFe);
            checar("vDesc", p.vDesc, NumeroExterno::kValorNFe);
            checar("vOutro", p.vOutro, NumeroExterno::kValorNFe);
        }
        if (det.imposto) {
            const fiskaro::Imposto& i = *det.imposto;
            // Tax groups are optional at each level, so every level is tested before its value is
            // read.
            if (i.IPI && i.IPI->IPITrib) checar("vIPI", i.IPI->IPITrib->vIPI, NumeroExterno::kValorNFe);
            if (i.ICMS && i.ICMS->item) checar("vICMSST", textoICMSST(*i.ICMS->item), NumeroExterno::kValorNFe);
        }
    }
}

NotaFiscalCompraDto NotaFiscalCompraDto::novo(const QString& id)
{
    NotaFiscalCompraDto n;
    n.base.id = id;
    n.dataHoraEmissao = QDateTime::currentDateTime();
    return n;
}

NotaFiscalCompraDto NotaFiscalCompraDto::fromResNfe(const fiskaro::ResNfe& r)
{
    if (vazioNota(r.xFant) && vazioNota(r.xNome)) naoObtido("o nome do fornecedor");
    if (!r.CNPJ && !r.CPF) naoObtido("o CPF/CNPJ do fornecedor");
    if (!r.chNFe) naoObtido("a chave de acesso");
    // Series and number are taken out of the access key here, whereas fromNfeProc reads them from
    // the ide group.
    const fiskaro::ChaveAcessoNFe partes = fiskaro::ChaveAcessoNFe::extract(*r.chNFe);
    if (!inteiroNota(partes.serie, 3)) naoObtido("a série");
    if (!inteiroNota(partes.numero, 9)) naoObtido("o número");
    if (vazioNota(r.dhEmi)) naoObtido("a data e hora de emissão");
    if (!numeroNota(r.vNF)) naoObtido("o valor total");
    validarChaveAcesso(*r.chNFe);

    NotaFiscalCompraDto n;
    n.base.id = UuidGenerator::v1();
    n.nomeFornecedor = primeiroPreenchido(r.xFant, r.xNome);
    n.cpfCnpjFornecedor = primeiroPreenchido(r.CNPJ, r.CPF);
    n.chaveAcesso = *r.chNFe;
    // The zero is never used for series, number or total: the checks above have already refused
    // values that do not convert.
    n.serie = inteiroNota(partes.serie, 3).value_or(0);
    n.numero = inteiroNota(partes.numero, 9).value_or(0);
    n.dataHoraEmissao = dataHoraNota(*r.dhEmi);
    n.valorTotal = numeroNota(r.vNF).value_or(0);
    // xmlCompactado stays unset, as a summary has no document. Importing the XML with the same key
    // later completes this record.
    n.situacao = EnumSituacaoNotaFiscalCompra::aguardandoXml;
    n.manifestacaoRealizada = false;
    return n;
}

// The XML is written again from the parsed tree and may differ from the original bytes. Callers
// that must keep the signed document as received use the overload taking bytes.
NotaFiscalCompraDto NotaFiscalCompraDto::fromNfeProc(const fiskaro::NFeProc& proc, const fiskaro::XmlElement& element)
{
    return fromNfeProc(proc, fiskaro::toXmlString(element).toUtf8());
}

NotaFiscalCompraDto NotaFiscalCompraDto::fromNfeProc(const fiskaro::NFeProc& proc, const QByteArray& xml)
{
    // Each pointer is null as soon as one level above it is missing, and all of them point into
    // proc, which must outlive them.
    const fiskaro::InfNFe* inf = proc.nfe && proc.nfe->infNFe ? &*proc.nfe->infNFe : nullptr;
    const fiskaro::Emit* emitente = inf && inf->emitente ? &*inf->emitente : nullptr;
    const fiskaro::Ide* ide = inf && inf->ide ? &*inf->ide : nullptr;
    const fiskaro::ICMSTot* tot = inf && inf->total && inf->total->ICMSTot ? &*inf->total->ICMSTot : nullptr;
    // The key comes from the authorization protocol, so an invoice without protNFe is refused for
    // lacking its access key.
    const fiskaro::Texto chave = proc.protNFe ? proc.protNFe->infProt.chNFe : std::nullopt;

    if (!emitente || (vazioNota(emitente->xFant) && vazioNota(emitente->xNome))) naoObtido("o nome do fornecedor");
    if (vazioNota(emitente->CNPJ) && vazioNota(emitente->CPF)) naoObtido("o CPF/CNPJ do fornecedor");
    if (!chave) naoObtido("a chave de acesso");
    // Must come before the next two checks: they dereference ide, which is known to be set only
    // once this line has passed.
    if (!ide || !inteiroNota(ide->serie, 3)) naoObtido("a série");
    if (!inteiroNota(ide->nNF, 9)) naoObtido("o número");
    if (vazioNota(ide->dhEmi)) naoObtido("a data e hora de emissão");
    if (!tot || !numeroNota(tot->vNF)) naoObtido("o valor total");
    validarChaveAcesso(*chave);
    // Dereferencing proc.nfe is valid here because emitente was found inside it.
    validarNumerosItensNFe(*proc.nfe);

    NotaFiscalCompraDto n;
    n.base.id = UuidGenerator::v1();
    n.nomeFornecedor = primeiroPreenchido(emitente->xFant, emitente->xNome);
    n.cpfCnpjFornecedor = primeiroPreenchido(emitente->CNPJ, emitente->CPF);
    n.chaveAcesso = *chave;
    n.serie = *inteiroNota(ide->serie, 3);
    n.numero = *inteiroNota(ide->nNF, 9);
    n.dataHoraEmissao = dataHoraNota(*ide->dhEmi);
    // Still plain XML despite the field's name; it becomes a zip only in
    // compactarXmlNotaFiscalCompra.
    n.xmlCompactado = xml;
    n.valorTotal = *numeroNota(tot->vNF);
    n.situacao = EnumSituacaoNotaFiscalCompra::entradaPendente;
    n.manifestacaoRealizada = true;
    return n;
}

std::optional<QByteArray> NotaFiscalCompraDto::descompactarZipXml() const
{
    // No XML is an ordinary state and gives nothing, while content that is not a zip is an error,
    // including plain XML that was never compacted.
    if (!xmlCompactado) return std::nullopt;
    if (!ZipUtils::isZip(*xmlCompactado)) xmlInvalido();
    try {
        // The size limit goes along with the extraction, and an AppException raised there is
        // replaced by the one message for an invalid XML.
        return ZipUtils::firstEntryInMemory(*xmlCompactado, kXmlNotaFiscalCompraLimite);
    } catch (const AppException&) {
        xmlInvalido();
    }
}

std::optional<fiskaro::NFe> NotaFiscalCompraDto::toNFe() const
{
    const std::optional<QByteArray> xml = descompactarZipXml();
    if (!xml) return std::nullopt;
    fiskaro::XmlElement raiz;
    try {
        // Only the parser's own exception is translated. The root is declared outside the try
        // because it is still needed afterwards.
        raiz = fiskaro::parseXml(*xml);
    } catch (const fiskaro::XmlInvalidoException&) {
        xmlInvalido();
    }
    fiskaro::NFeProc proc;
    proc.parse(raiz);
    // Can be empty even when the XML is well formed, if parsing found no NFe in it.
    return proc.nfe;
}

void compactarXmlNotaFiscalCompra(NotaFiscalCompraDto& nota)
{
    // Content already zipped is left alone, so calling this twice does not nest one archive inside
    // another.
    if (!nota.xmlCompactado || ZipUtils::isZip(*nota.xmlCompactado)) return;
    // The key names the entry: only digits reach the archive.
    validarChaveAcesso(nota.chaveAcesso);
    nota.xmlCompactado = ZipUtils::createInMemory(nota.chaveAcesso + QStringLiteral(".xml"), *nota.xmlCompactado);
}

void NotaFiscalCompraSimpleDto::setDataHoraEmissao(const QDateTime& t)
{
    // A time in a daylight-saving gap is invalid yet keeps, and shows, its wall clock.
    dataEmissao = t.date();
    // Without a valid date the time is dropped too, so the pair is never a time alone.
    horaEmissao = dataEmissao.isValid() ? t.time() : QTime();
}

// Puts the stored date and time back together as a local moment; an invalid date gives an invalid
// QDateTime.
QDateTime NotaFiscalCompraSimpleDto::emissao(QDate data, QTime hora) { return data.isValid() ? LocalTime::at(data, hora) : QDateTime(); }
