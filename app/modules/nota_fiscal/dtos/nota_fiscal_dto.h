#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "fiskaro/src/nfe/enum_modelo.h"
#include "modules/nota_fiscal/enum_situacao_nota_fiscal.h"
#include "shared/dtos/base_dto_fields.h"

using fiskaro::EnumModelo;
namespace Modelo = fiskaro::Modelo;

struct NfeConfigDto;
namespace fiskaro {
class EnviNFe;
}

// One exchange with the tax authority (the authorisation, or the cancellation event).
struct DadosEnvioNotaFiscal {
    std::optional<QByteArray> xmlEnviado;    // UTF-8
    std::optional<QByteArray> xmlRetornado;  // UTF-8
    std::optional<qint64> protocolo;

    // The sent batch read back; none without it. Fails when the XML cannot be read.
    std::optional<fiskaro::EnviNFe> getEnviNFe() const;
};

// One issued NF-e or NFC-e (table "nota_fiscal").
struct NotaFiscalDto : ISincTriggerDto {
    BaseDtoFields base;
    EnumModelo modelo = EnumModelo::NFCe;
    bool ambienteProducao = false;
    QString chaveAcesso;
    int serie = 0;
    int numero = 0;
    std::optional<QDateTime> dataHoraEmissao;
    double valorTotal = 0;
    QString cnf;
    DadosEnvioNotaFiscal autorizacao;
    std::optional<QString> cMsg;
    std::optional<QString> xMsg;
    DadosEnvioNotaFiscal cancelamento;
    std::optional<EnumSituacaoNotaFiscal> situacao;
    bool offline = false;
    bool pendente = false;
    bool arquivada = false;
    std::optional<QString> idNotaFiscalSubstituta;
    std::optional<QString> idNotaFiscalReferenciada;
    std::optional<QString> nRec;

    NotaFiscalDto copyWith() const { return *this; }
    // "NFC-e Nro. 000001234 Série 1".
    QString numeroSerieDisplay() const;
    // The model of a sale's note: an NF-e for a buyer with a CNPJ when the settings say so.
    static EnumModelo getModeloByRegra(const std::optional<QString>& documentoComprador, const NfeConfigDto* config);
};

// One model-and-series group of notes.
struct NotaFiscalSerieDto {
    EnumModelo modelo = EnumModelo::NFCe;
    int serie = 0;
    int quantidadeNotas = 0;
    int primeiroNumero = 0;
    int ultimoNumero = 0;
};

// The files made for one note: the DANFE and the authorised document, each when there is one.
struct ArquivosNotaFiscal {
    std::optional<QString> pdf;
    std::optional<QString> xml;
    // The PDF, then the XML, without the absent ones.
    QStringList files() const
    {
        QStringList out;
        if (pdf) out << *pdf;
        if (xml) out << *xml;
        return out;
    }
};

