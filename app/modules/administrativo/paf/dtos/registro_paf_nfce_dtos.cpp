/*
 * Builds the two fixed-width text files in memory, one CRLF-ended line per record. Each record
 * joins its fields in a set order through the short writers x, n, d and h, which pad or cut every
 * value to its width, so position alone identifies a field. The two montarArquivo methods then
 * join the record lines in file order. Changing a width or the order of a concatenation moves
 * every later column of that record.
 */
#include "modules/administrativo/paf/dtos/registro_paf_nfce_dtos.h"

#include "modules/administrativo/fiscal/dtos/situacao_tributaria_dto.h"
#include "shared/exceptions/app_exception.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"

QString tipoRegistroPAFNFCe(EnumTipoRegistroPAFNFCe tipo)
{
    // Indexed by the enumerator's position, so this list must keep the enum's order: Z1 is the
    // ninth enumerator, value 8, and picks the ninth name. A value inserted in only one of them
    // shifts the names after it.
    static const char* const kNomes[] = {"U1", "A2", "P2", "E2", "S2", "S3", "J1", "J2", "Z1", "Z2", "Z3", "Z4", "Z9"};
    return QString::fromLatin1(kNomes[static_cast<int>(tipo)]);
}

EnumCodigoTipoDocumentoPAFNFCe codigoTipoDocumentoPAFNFCe(qint64 codigo)
{
    switch (codigo) {
    case 1: return EnumCodigoTipoDocumentoPAFNFCe::NFCe;
    case 2: return EnumCodigoTipoDocumentoPAFNFCe::NFe;
    case 3: return EnumCodigoTipoDocumentoPAFNFCe::OperacaoNaoTributavel;
    default: throw AppException(QStringLiteral("Código inválido para o tipo de documento do PAF-NFC-e."));
    }
}

namespace CodigoSituacoesTributariasPAFNFCe {

QString codigo(EnumCodigoSituacoesTributariasPAFNFCe s)
{
    switch (s) {
    case EnumCodigoSituacoesTributariasPAFNFCe::isento: return QStringLiteral("I");
    case EnumCodigoSituacoesTributariasPAFNFCe::naoTributado: return QStringLiteral("N");
    case EnumCodigoSituacoesTributariasPAFNFCe::substituicaoTributaria: return QStringLiteral("F");
    case EnumCodigoSituacoesTributariasPAFNFCe::tributadoPeloICMS: return QStringLiteral("T");
    }
    // Reached only with a value outside the enumerators, for instance from a cast; it falls back
    // to the taxed code.
    return QStringLiteral("T");
}

EnumCodigoSituacoesTributariasPAFNFCe getBySituacaoTributariaIcmsDto(const SituacaoTributariaIcmsDto& s)
{
    // The substitution flag is tested before the codes, so a situation with code "300" and the
    // flag set gives F, not I. Codes not named below count as taxed by ICMS.
    if (s.substituicao) return EnumCodigoSituacoesTributariasPAFNFCe::substituicaoTributaria;
    if (s.codigo == QLatin1String("103") || s.codigo == QLatin1String("300")) return EnumCodigoSituacoesTributariasPAFNFCe::isento;
    if (s.codigo == QLatin1String("400")) return EnumCodigoSituacoesTributariasPAFNFCe::naoTributado;
    return EnumCodigoSituacoesTributariasPAFNFCe::tributadoPeloICMS;
}

}  // namespace CodigoSituacoesTributariasPAFNFCe

namespace PAFNFCeArquivoHelper {

QString transformaTextoEmLinha(const QString& texto, int tamanho)
{
    QString t = removerAcentos(texto);
    // A line break inside a value would split its record in two.
    for (QChar& c : t)
        if (c.unicode() < 0x20) c = QLatin1Char(' ');
    // The final true makes leftJustified cut as well as pad: at width 3, "ab" becomes "ab " and
    // "abcd" becomes "abc". It runs last so that the width counts the cleaned text.
    return t.leftJustified(tamanho, QLatin1Char(' '), true);
}

QString transformaNumeroEmLinha(const QVariant& valor, int tamanho, int casasDecimais)
{
    QString digitos;
    // The variant's stored type picks the path: text is never rounded and ignores casasDecimais,
    // while a number is. An empty variant or a bool ends in the exception.
    switch (valor.typeId()) {
    case QMetaType::QString: digitos = StringExtension::extractNumbers(valor.toString()); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = DoubleExtension::toRound(valor.toDouble(), casasDecimais);
        // Fixed notation keeps exponent digits out of the field, and dropping the point leaves the
        // decimals implied: 12.5 with two places becomes "12.50", then "1250". A minus sign is
        // dropped too, so a record that needs the sign must write it separately.
        digitos = StringExtension::extractNumbers(QString::number(v, 'f', casasDecimais));
        break;
    }
    default: throw AppException(QStringLiteral("Tipo de valor não suportado."));
    }
    // rightJustified alone would let a long value widen the line. At width 3, "12345" gives "345"
    // and "7" gives "007".
    if (digitos.size() > tamanho) return digitos.right(tamanho);
    return digitos.rightJustified(tamanho, QLatin1Char('0'));
}

QString transformaDataEmLinha(const QDateTime& dataHora, int tamanho)
{
    // The conversion to local time can change the day of a UTC instant near midnight. An invalid
    // date formats as empty text and leaves the field blank.
    return dataHora.toLocalTime().toString(QStringLiteral("ddMMyyyy")).leftJustified(tamanho, QLatin1Char(' '), true);
}

QString transformaHoraEmLinha(const QDateTime& dataHora, int tamanho)
{
    return dataHora.toLocalTime().toString(QStringLiteral("HHmmss")).leftJustified(tamanho, QLatin1Char(' '), true);
}

}  // namespace PAFNFCeArquivoHelper

namespace {

using namespace PAFNFCeArquivoHelper;

const QString kFimLinha = QStringLiteral("\r\n");

QString x(const QString& texto, int tamanho) { return transformaTextoEmLinha(texto, tamanho); }
QString n(const QVariant& valor, int tamanho, int casas = 0) { return transformaNumeroEmLinha(valor, tamanho, casas); }
// A missing or empty value becomes all zeros here, whereas digitosEmBranco leaves blanks. Both
// drop punctuation, but this one aligns the digits right and the other left: "12-3" at width 5
// gives "00123" here and "123  " there.
QString numeroTexto(const std::optional<QString>& texto, int tamanho) { return n(texto.value_or(QString()), tamanho); }
QString digitosEmBranco(const QString& texto, int tamanho) { return x(StringExtension::extractNumbers(texto), tamanho); }
QString d(const QDateTime& t) { return transformaDataEmLinha(t, 8); }
QString h(const QDateTime& t) { return transformaHoraEmLinha(t, 6); }
// Absent and empty codes both become zeros of the full width. A code that is present is written as
// text, so a short one is followed by blanks rather than led by zeros.
QString campoCest(const std::optional<QString>& v) { return x(v && !v->isEmpty() ? *v : QStringLiteral("0000000"), 7); }
QString campoNcm(const std::optional<QString>& v) { return x(v && !v->isEmpty() ? *v : QStringLiteral("00000000"), 8); }

}  // namespace

QString RegistroU1IdentificacaoEstabelecimentoPAFNFCeDto::montarLinhaArquivo() const
{
    // The type comes from the field, not a literal, because Z1 and Z2 inherit this writer and only
    // set tipoRegistro in their constructors. The line has 2 + 14 + 14 + 14 + 50 = 94 characters
    // before CRLF.
    return x(tipoRegistroPAFNFCe(tipoRegistro), 2) + n(cpfCnpj, 14) + digitosEmBranco(inscricaoEstadual, 14) +
           digitosEmBranco(inscricaoMunicipal, 14) + x(razaoSocial, 50) + kFimLinha;
}

QString RegistroZ3IdentificacaoDoAplicativoPAFNFCeDto::montarLinhaArquivo() const
{
    return x(QStringLiteral("Z3"), 2) + x(nomeAplicativo, 50) + x(versaoAplicativo, 10) + kFimLinha;
}

QString RegistroA2TotalDiarioDeMeiosDePagamentoPAFNFCeDto::montarLinhaArquivo() const
{
    // The document type is written as its enumerator's number, so NFCe gives "1"; renumbering that
    // enum would change the file.
    return x(QStringLiteral("A2"), 2) + d(data) + x(FormaPagamento::descricao(formaPagamento), 25) +
           x(QString::number(static_cast<int>(codigoTipoDocumento)), 1) + n(valor, 12, 2) + numeroTexto(cpfCnpjCliente, 14) +
           numeroTexto(numeroDocumento, 10) + kFimLinha;
}

QString RegistroP2RelacaoMercadoriasServicosPAFNFCeDto::montarLinhaArquivo() const
{
    // "A" and "T" are the sole values of their two indicator enums, so another enumerator would
    // need a change here. The rate is rounded to a whole number: 18 gives "0018".
    return x(QStringLiteral("P2"), 2) + n(cpfCnpjEstabelecimento, 14) + x(codigo, 14) + campoCest(cest) + campoNcm(ncm) +
           x(descricao, 50) + x(unidade, 6) + x(QStringLiteral("A"), 1) + x(QStringLiteral("T"), 1) +
           x(CodigoSituacoesTributariasPAFNFCe::codigo(situacaoTributaria), 1) + n(aliquota, 4, 0) + n(valorUnitario, 14, 2) +
           kFimLinha;
}

QString RegistroE2RelacaoMercadoriasEmEstoquePAFNFCeDto::montarLinhaArquivo() const
{
    // The quantity field carries no sign, so it is written just before it: 2.5 units below zero
    // give "-" and then "000002500".
    const QString sinal = mensuracaoEstoque == EnumMensuracaoEstoquePAFNFCe::negativo ? QStringLiteral("-") : QStringLiteral("+");
    return x(QStringLiteral("E2"), 2) + n(cpfCnpjEstabelecimento, 14) + x(codigo, 14) + campoCest(cest) + campoNcm(ncm) +
           x(descricao, 50) + x(unidade, 6) + x(sinal, 1) + n(qtdEstoque, 9, 3) + d(dataEstoque) + d(dataEmissao) + kFimLinha;
}

QString mesaOuContaClienteDisplay(bool isMesa, const QString& identificador)
{
    return (isMesa ? QStringLiteral("Mesa ") : QStringLiteral("Conta de cliente ")) + identificador;
}

QString RegistroS2MesaContaDeClienteAbertasPAFNFCeDto::numeroDaMesaOuContaClienteDisplay() const
{
    // The prefix is for display only; the S2 line writes the bare identifier, cut to 13
    // characters.
    return mesaOuContaClienteDisplay(isMesa, numeroDaMesaOuContaCliente);
}

QString RegistroS2MesaContaDeClienteAbertasPAFNFCeDto::montarLinhaArquivo() const
{
    return x(QStringLiteral("S2"), 2) + n(cnpjEstabelecimento, 14) + d(dataHoraCriado) + h(dataHoraCriado) +
           x(numeroDaMesaOuContaCliente, 13) + n(valorTotal, 13, 2) + n(numeroDocumento, 9) + kFimLinha;
}

QString RegistroS3ItensMesaContaDeClienteAbertasPAFNFCeDto::montarLinhaArquivo() const
{
    // The first columns after the type match those of S2 in order and width, which lets an item be
    // tied to its table or tab. The quantity's scale varies, so its number of decimals is written
    // near the end: 1.5 with three places gives "001500" and later "3".
    return x(QStringLiteral("S3"), 2) + n(cnpjEstabelecimento, 14) + d(dataHoraAbertura) + h(dataHoraAbertura) +
           x(numeroDaMesaOuContaCliente, 13) + x(codigoProduto, 14) + x(descricaoProduto, 100) +
           n(quantidade, 6, casasDecimaisQuantidade) + x(unidadeProduto, 3) + n(valorUnitario, 8, 2) +
           n(QString::number(casasDecimaisQuantidade), 1) + n(QString::number(casasDecimaisValorUnitario), 1) + kFimLinha;
}

QString RegistroJ1NFCeEmitidaPeloPAFNFCeDto::montarLinhaArquivo() const
{
    // The access key travels as text because a double could not hold its 44 digits exactly. A
    // missing buyer document becomes 14 zeros.
    return x(QStringLiteral("J1"), 2) + n(cpfCnpjEstabelecimento, 14) + d(dataEmissao) + n(subtotalDocumento, 14, 2) +
           n(descontoDocumento, 13, 2) + x(QStringLiteral("V"), 1) + n(acrescimoDocumento, 13, 2) + x(QStringLiteral("V"), 1) +
           n(valorTotalLiquido, 14, 2) + x(tipoEmissao, 1) + n(chaveAcesso, 44) + n(numero, 10) + n(serie, 3) +
           numeroTexto(cpfCnpjAdquirente, 14) + kFimLinha;
}

QString RegistroJ2DetalhesDaNFCeEmitidasEmContingenciaPAFNFCeDto::montarLinhaArquivo() const
{
    // The item repeats the note's number, series and access key at the end, so each line
    // identifies its note without relying on a preceding record.
    return x(QStringLiteral("J2"), 2) + n(cpfCnpjEstabelecimento, 14) + d(dataEmissao) + n(QString::number(numeroItem), 3) +
           x(codigoProduto, 14) + x(descricao, 100) + n(quantidade, 7, casasDecimaisQuantidade) + x(unidade, 3) +
           n(valorUnitario, 8, 2) + n(desconto, 8, 2) + n(acrescimo, 8, 2) + n(valorTotalLiquido, 14, 2) +
           x(totalizadorParcial, 7) + n(QString::number(casasDecimaisQuantidade), 1) +
           n(QString::number(casasDecimaisValorUnitario), 1) + n(numeroNFCe, 10) + n(serieNFCe, 3) + n(chaveAcessoNFCe, 44) +
           kFimLinha;
}

QString RegistroZ4TotalizacaoSaidasAoCpfCnpjPAFNFCeDto::montarLinhaArquivo() const
{
    // The three totals are written with no decimal places, so 1234.56 gives "00000000001235".
    return x(QStringLiteral("Z4"), 2) + digitosEmBranco(cpfCnpj, 14) + n(totalizacaoMensal, 14, 0) + n(totalizacaoVendas, 14, 0) +
           n(totalizacaoOutrasSaidas, 14, 0) + d(dataInicialSaidas) + d(dataFinalSaidas) + d(dataHoraGeracao) +
           h(dataHoraGeracao) + kFimLinha;
}

QString RegistroZ9TotalizacaoArquivoPAFNFCeDto::montarLinhaArquivo() const
{
    return x(QStringLiteral("Z9"), 2) + digitosEmBranco(cpfCnpjDesenvolvedora, 14) +
           digitosEmBranco(inscricaoEstadualDesenvolvedora, 14) + n(quantidadeRegistrosZ4, 6, 0) + kFimLinha;
}

QString RegistroItensTransferenciasEntreMesasPAFNFCeDto::mesaContaClienteOrigemDisplay() const
{
    return mesaOuContaClienteDisplay(origemIsMesa, identificadorOrigem);
}

QString RegistroItensTransferenciasEntreMesasPAFNFCeDto::mesaContaClienteDestinoDisplay() const
{
    return mesaOuContaClienteDisplay(destinoIsMesa, identificadorDestino);
}

QString RegistroPAFNFCeDto::montarArquivo() const
{
    QString out = registroU1.montarLinhaArquivo();
    // The generic lambda accepts lists of different record types, needing only montarLinhaArquivo
    // on each element. An empty list adds nothing, so the smallest file is the U1 line alone.
    const auto juntar = [&out](const auto& lista) {
        for (const auto& r : lista) out += r.montarLinhaArquivo();
    };
    juntar(registrosA2);
    juntar(registrosP2);
    juntar(registrosE2);
    juntar(registrosS2);
    juntar(registrosS3);
    juntar(registrosJ1);
    juntar(registrosJ2);
    return out;
}

QString VendasIdentificadasPeloCpfCnpjPAFNFCeDto::montarArquivo() const
{
    QString out = registroZ1.montarLinhaArquivo() + registroZ2.montarLinhaArquivo() + registroZ3.montarLinhaArquivo();
    for (const auto& z4 : registrosZ4) out += z4.montarLinhaArquivo();
    RegistroZ9TotalizacaoArquivoPAFNFCeDto z9;
    z9.cpfCnpjDesenvolvedora = registroZ2.cpfCnpj;
    z9.inscricaoEstadualDesenvolvedora = registroZ2.inscricaoEstadual;
    // The count is taken from the same list just written, so the trailer cannot disagree with the
    // lines above it. With no Z4 records, Z9 is still written with "000000".
    z9.quantidadeRegistrosZ4 = static_cast<int>(registrosZ4.size());
    return out + z9.montarLinhaArquivo();
}
