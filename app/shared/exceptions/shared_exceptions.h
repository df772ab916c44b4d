#pragma once

#include <memory>
#include <optional>

#include "shared/exceptions/app_exception.h"

// Exceptions several modules raise and catch by type. Each carries the text a screen shows.

class OperationCanceledException : public AppException {
public:
    OperationCanceledException() : AppException(QStringLiteral("Operação cancelada.")) {}
};

// Wraps the database error that showed the damage (result code 11), when there is one.
class ErroDbCorrompidoException : public AppException {
public:
    explicit ErroDbCorrompidoException(std::optional<QString> erro = std::nullopt)
        : AppException(erro ? *erro : QStringLiteral("Banco de dados corrompido.")), erro_(std::move(erro)) {}
    const std::optional<QString>& erro() const noexcept { return erro_; }

private:
    std::optional<QString> erro_;
};

class ErroEnumException : public AppException {
public:
    ErroEnumException(const QString& enumName, const QString& value)
        : AppException(QStringLiteral("Erro ao converter valores.")),
          detail_(QStringLiteral("Enum: \"%1\", Value: \"%2\".").arg(enumName, value)) {}
    const QString& detail() const noexcept { return detail_; }

private:
    QString detail_;
};

// Raised for a product; keeps the description the message was built from.
class NoNcmException : public AppException {
public:
    explicit NoNcmException(const QString& descricaoProduto)
        : AppException(QStringLiteral("NCM não informado para o produto \"%1\"").arg(descricaoProduto)),
          descricaoProduto_(descricaoProduto) {}
    const QString& descricaoProduto() const noexcept { return descricaoProduto_; }

private:
    QString descricaoProduto_;
};

class NoCestException : public AppException {
public:
    explicit NoCestException(const QString& descricaoProduto)
        : AppException(QStringLiteral("CEST não informado para o produto \"%1\"").arg(descricaoProduto)),
          descricaoProduto_(descricaoProduto) {}
    const QString& descricaoProduto() const noexcept { return descricaoProduto_; }

private:
    QString descricaoProduto_;
};

#define QUELVO_MESSAGE_EXCEPTION(Name)                                       \
    class Name : public AppException {                                       \
    public:                                                                  \
        explicit Name(const QString& message) : AppException(message) {}     \
    };

QUELVO_MESSAGE_EXCEPTION(NcmXmlException)
QUELVO_MESSAGE_EXCEPTION(CestXmlException)
QUELVO_MESSAGE_EXCEPTION(NaoPertenceCaixaException)
QUELVO_MESSAGE_EXCEPTION(VendaClienteNotaFiscalException)

#define QUELVO_FIXED_TEXT_EXCEPTION(Name, text)                              \
    class Name : public AppException {                                       \
    public:                                                                  \
        Name() : AppException(QStringLiteral(text)) {}                       \
    };

// Operator permission refusals; screens answer them with the supervisor authorisation.
QUELVO_FIXED_TEXT_EXCEPTION(OperadorNaoPodeCancelarException, "Usuário sem permissão para efetuar o cancelamento.")
QUELVO_FIXED_TEXT_EXCEPTION(OperadorNaoPodeCadastrarItemComplementoException,
                            "Usuário sem permissão para adicionar um novo complemento.")
QUELVO_FIXED_TEXT_EXCEPTION(OperadorNaoPodeTransferirItensNoAtendimentoException,
                            "Usuário sem permissão para realizar a transferência de produtos entre mesas.")
QUELVO_FIXED_TEXT_EXCEPTION(OperadorNaoPodeReimprimirTicket,
                            "Usuário sem permissão para reimprimir o ticket de atendimento.")

#undef QUELVO_MESSAGE_EXCEPTION
#undef QUELVO_FIXED_TEXT_EXCEPTION

// The customer of a fiscal document is not fit for it. The sale travels with the exception so
// the fiscal step can offer "EDITAR CLIENTE" or "BUSCAR CLIENTE". The sale record is held
// type-erased because the sale model lives above this layer.
class ClienteVendaNotaFiscalException : public AppException {
public:
    ClienteVendaNotaFiscalException(std::shared_ptr<const void> venda, const QString& message, bool podeEditar,
                                    bool podeEscolherOutro)
        : AppException(message), venda_(std::move(venda)), podeEditar_(podeEditar), podeEscolherOutro_(podeEscolherOutro) {}
    const std::shared_ptr<const void>& venda() const noexcept { return venda_; }
    bool podeEditarCliente() const noexcept { return podeEditar_; }
    bool podeEscolherOutroCliente() const noexcept { return podeEscolherOutro_; }
    // Which actions the fiscal step offers, given whether the sale has a customer.
    bool ofereceEditarCliente(bool vendaTemCliente) const noexcept { return vendaTemCliente && podeEditar_; }
    bool ofereceBuscarCliente(bool vendaTemCliente) const noexcept { return !vendaTemCliente || podeEscolherOutro_; }

private:
    std::shared_ptr<const void> venda_;
    bool podeEditar_;
    bool podeEscolherOutro_;
};

class ClienteSemEnderecoException : public ClienteVendaNotaFiscalException {
public:
    explicit ClienteSemEnderecoException(std::shared_ptr<const void> venda)
        : ClienteVendaNotaFiscalException(std::move(venda),
                                          QStringLiteral("Cliente não tem um endereço cadastrado. Por favor, cadastre um "
                                                         "endereço para realizar a emissão da NF-e."),
                                          true, false) {}
};

class DestinatarioMesmoDoEmitenteNotaFiscalException : public ClienteVendaNotaFiscalException {
public:
    explicit DestinatarioMesmoDoEmitenteNotaFiscalException(std::shared_ptr<const void> venda)
        : ClienteVendaNotaFiscalException(std::move(venda),
                                          QStringLiteral("Destinatário da nota fiscal não pode ser o mesmo do emitente.\n"
                                                         "Por favor selecione outro cliente"),
                                          false, true) {}
};

// A note above R$ 10.000,00 needs the customer's name, CPF/CNPJ and a complete address.
class ClienteIncompletoNotaFiscalAcima10kException : public ClienteVendaNotaFiscalException {
public:
    explicit ClienteIncompletoNotaFiscalAcima10kException(std::shared_ptr<const void> venda)
        : ClienteVendaNotaFiscalException(std::move(venda),
                                          QStringLiteral("Cliente incompleto para vendas acima de R$ 10.000,00.\n"
                                                         "Por favor verifique o nome, CPF/CNPJ e o endereço do cliente selecionado."),
                                          true, false) {}
};

// A field of the recipient is missing; `message` is the field rule's (its text and the field's label).
class ClienteCampoObrigatorioNotaFiscalException : public ClienteVendaNotaFiscalException {
public:
    ClienteCampoObrigatorioNotaFiscalException(std::shared_ptr<const void> venda, const QString& message)
        : ClienteVendaNotaFiscalException(std::move(venda), message, true, true) {}
};

// Product rule that the registration screen tells apart to offer its explanation.
class CSOSNInvalidoException : public AppException {
public:
    CSOSNInvalidoException() : AppException(QStringLiteral("CSOSN inválido para produtos de produção própria.")) {}
};
