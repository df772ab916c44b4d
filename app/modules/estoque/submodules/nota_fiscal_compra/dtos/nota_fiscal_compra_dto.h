#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "shared/dtos/base_dto_fields.h"

namespace fiskaro {
class IcmsItem;
class NFe;
class NFeProc;
class ResNfe;
class XmlElement;
}  // namespace fiskaro

// State of a purchase invoice; the numbers are stored and sent to the cloud.
enum class EnumSituacaoNotaFiscalCompra { aguardandoXml = 1, entradaPendente = 2, entradaRealizada = 3 };
std::optional<EnumSituacaoNotaFiscalCompra> situacaoNotaFiscalCompraByValue(std::optional<qint64> value);
QString textoSituacaoNotaFiscalCompra(EnumSituacaoNotaFiscalCompra situacao);

// Recipient manifestation events: the event code and its description, written without accents.
enum class EnumTipoManifestacao { confirmacaoOperacao = 210200, cienciaOperacao = 210210 };
std::optional<EnumTipoManifestacao> tipoManifestacaoByValue(std::optional<qint64> value);
QString descricaoTipoManifestacao(EnumTipoManifestacao tipo);

// What an invoice's stored XML may inflate to.
inline constexpr qint64 kXmlNotaFiscalCompraLimite = qint64(20) * 1024 * 1024;

// An access key is exactly 44 digits: it also names the XML entry of the stored archive.
bool chaveAcessoValida(const QString& chave);
// Throws "A chave de acesso deve ter 44 dígitos." for anything else.
void validarChaveAcesso(const QString& chave);

// Every number of every item that a stock entry takes (quantities, unit prices, product value,
// freight, insurance, discount, other expenses, IPI, ICMS-ST) is a decimal of the layout's size;
// the first that is not fails with "Valor inválido em <campo> do item <n>: "<texto>".". An
// absent value passes (it reads as 0).
void validarNumerosItensNFe(const fiskaro::NFe& nfe);
// The vICMSST text of an item's ICMS choice, none when the choice has none.
std::optional<QString> textoICMSST(const fiskaro::IcmsItem& icms);

// A supplier's NF-e addressed to the company. `xmlCompactado` holds the ZIP form of the nfeProc
// once saved (plain XML only between a builder and the service's compactarXML).
struct NotaFiscalCompraDto {
    BaseDtoFields base;
    QString nomeFornecedor;
    QString cpfCnpjFornecedor;
    QString chaveAcesso;
    int serie = 0;
    int numero = 0;
    QDateTime dataHoraEmissao;
    std::optional<QByteArray> xmlCompactado;
    EnumSituacaoNotaFiscalCompra situacao = EnumSituacaoNotaFiscalCompra::aguardandoXml;
    double valorTotal = 0;
    bool manifestacaoRealizada = false;

    // Stands for the invoice of a stored entry until it is loaded.
    static NotaFiscalCompraDto novo(const QString& id);
    // From a DF-e summary: waiting for its XML, not manifested.
    static NotaFiscalCompraDto fromResNfe(const fiskaro::ResNfe& resNfe);
    // From a full authorised document: plain XML of `element`, pending entry, manifested.
    static NotaFiscalCompraDto fromNfeProc(const fiskaro::NFeProc& nfeProc, const fiskaro::XmlElement& element);
    // The same with the document's own bytes as its XML (a distributed document is kept as
    // signed, never rewritten from the model).
    static NotaFiscalCompraDto fromNfeProc(const fiskaro::NFeProc& nfeProc, const QByteArray& xml);

    // The plain XML of the stored archive (its first entry), none without XML or entry. A stored
    // archive that is no ZIP or inflates past the limit fails with "XML da nota fiscal inválido.".
    std::optional<QByteArray> descompactarZipXml() const;
    // The NF-e of the stored XML, none without XML.
    std::optional<fiskaro::NFe> toNFe() const;

    bool operator==(const NotaFiscalCompraDto&) const = default;
};

// Replaces the record's plain XML by its stored form: a ZIP archive, in memory, with the one
// deflated entry "<chaveAcesso>.xml". Bytes that already are an archive stay as they are, so a
// record is never wrapped twice. Nothing happens without XML.
void compactarXmlNotaFiscalCompra(NotaFiscalCompraDto& nota);

// One row of the invoice list; never carries the XML. The issue time is kept as the wall clock
// shows it: the zoned time is built only for the rows that are shown.
struct NotaFiscalCompraSimpleDto {
    BaseDtoFields base;
    QString nomeFornecedor;
    double valorTotal = 0;
    EnumSituacaoNotaFiscalCompra situacao = EnumSituacaoNotaFiscalCompra::aguardandoXml;
    int serie = 0;
    int numero = 0;
    QDate dataEmissao;  // invalid when the stored time is unreadable
    QTime horaEmissao;

    // As the invoice's own record reads it: null when unreadable, invalid in a daylight-saving gap.
    QDateTime dataHoraEmissao() const { return emissao(dataEmissao, horaEmissao); }
    // The wall clock `emissao` shows; none for a null time.
    void setDataHoraEmissao(const QDateTime& emissao);
    static QDateTime emissao(QDate data, QTime hora);
};
