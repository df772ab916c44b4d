#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/pdv/submodules/venda/stores/venda_cliente_store.h"
#include "shared/reports/pdf/receipt/receipt_layout.h"

// The regular, bold, italic and bold-italic font files of the documents, relative to the assets.
std::array<QString, 4> receiptFontesPadrao();

// What a document's generation reads from outside; tests point it at their own clock and folder.
struct ReceiptAmbiente {
    std::function<QDateTime()> agora;  // default: the local time
    QString pasta;                     // default: the temporary folder
    // The four font slots, read at each generation, so another file dropped in is used at once.
    std::array<QString, 4> fontes = receiptFontesPadrao();
};

// The frame of the one-page non-fiscal PDF documents: an A4-wide page exactly as tall as its
// content, the company header on top and the footer below the document's own body. A document
// object serves one generation. Safe off the UI thread.
class Receipt {
public:
    static constexpr double kLarguraPagina = 595.275590551181;  // 210 mm
    static constexpr double kMargemPagina = 32;
    using Ambiente = ReceiptAmbiente;

    explicit Receipt(DadosEmpresaDto empresa, Ambiente ambiente = {});
    virtual ~Receipt();
    Receipt(const Receipt&) = delete;
    Receipt& operator=(const Receipt&) = delete;

    // Writes the document into the folder and returns its path; the caller owns the file. On any
    // failure nothing is left behind and the error passes on.
    QString generate();
    // The document's bytes, without writing.
    QByteArray generateBytes();

    // "yyyyMMddhh mmss", the hour on the 12-hour clock: 14:05:09 gives "…02 0509".
    static QString carimbo(const QDateTime& quando);

protected:
    // The document's own lines, between the header and the footer. May throw.
    virtual ReceiptPdf::Blocos body() const = 0;
    virtual QString fileName(const QDateTime& agora) const = 0;
    // The footer's note; none prints an empty line.
    virtual std::optional<QString> observacaoRodape() const { return std::nullopt; }

    const DadosEmpresaDto& empresa() const { return empresa_; }

private:
    QByteArray render(const QDateTime& agora) const;

    DadosEmpresaDto empresa_;
    Ambiente ambiente_;
};

namespace ReceiptPdf {
// A label on the left and its value on the right, inset `lados` at the sides and `vertical`
// above and below.
BlocoPtr linhaRotulo(QString rotulo, QString valor, Estilo estilo = {Tamanho::linha}, double lados = 10, double vertical = 3);
}  // namespace ReceiptPdf

// The company: legal name (or name), document numbers, address, and the notice.
class ReceiptHeader {
public:
    explicit ReceiptHeader(const DadosEmpresaDto& empresa) : empresa_(empresa) {}
    ReceiptPdf::BlocoPtr build() const;
    // "CNPJ: … IE: …" of a legal person (empty for a natural one).
    QString documentos() const;
    // The address pieces and the phone, as the header prints them.
    QString endereco() const;

private:
    const DadosEmpresaDto& empresa_;
};

class ReceiptFooter {
public:
    ReceiptFooter(std::optional<QString> observacao, QDateTime quando) : observacao_(std::move(observacao)), quando_(std::move(quando)) {}
    ReceiptPdf::BlocoPtr build() const;

private:
    std::optional<QString> observacao_;
    QDateTime quando_;
};

class ReceiptTitle {
public:
    explicit ReceiptTitle(QString titulo) : titulo_(std::move(titulo)) {}
    ReceiptPdf::BlocoPtr build() const;

private:
    QString titulo_;
};

// The sale's customer: document, name, address (when asked) and phone, each only when filled.
class ReceiptClienteBloco {
public:
    ReceiptClienteBloco(const VendaClienteDto& cliente, bool mostrarEndereco) : cliente_(cliente), mostrarEndereco_(mostrarEndereco) {}
    ReceiptPdf::BlocoPtr build() const;

private:
    const VendaClienteDto& cliente_;
    bool mostrarEndereco_;
};
