#pragma once

#include <memory>

#include "fiskaro/src/retorno/exc_rejeicao.h"
#include "shared/exceptions/app_exception.h"
#include "shared/exceptions/shared_exceptions.h"

// The batch is still being processed at the authority (receipt answered 105).
class ExcLoteEmProcessamento : public AppException {
public:
    ExcLoteEmProcessamento() : AppException(QStringLiteral("Lote em processamento.")) {}
};

// The authority knows no batch of that receipt (106).
class ExcLoteNaoLocalizado : public AppException {
public:
    ExcLoteNaoLocalizado() : AppException(QStringLiteral("Lote não localizado.")) {}
};

// The authority denied the note (110, 301, 302, 303): it is stored as denied and its number is
// used; it may not be issued again, offline neither.
class ExcNotaDenegada : public fiskaro::ExcRejeicao {
public:
    using fiskaro::ExcRejeicao::ExcRejeicao;
};

// The recipient of an NF-e, as rejections 719, 726, 210 and 233 name it.
class NFeSemAIdentificacaoDoDestinatarioException : public ClienteVendaNotaFiscalException {
public:
    explicit NFeSemAIdentificacaoDoDestinatarioException(std::shared_ptr<const void> venda)
        : ClienteVendaNotaFiscalException(std::move(venda), QStringLiteral("NF-e sem a identificação do destinatário."), true, true) {}
};
class NFeSemEnderecoDoDestinatarioException : public ClienteVendaNotaFiscalException {
public:
    explicit NFeSemEnderecoDoDestinatarioException(std::shared_ptr<const void> venda)
        : ClienteVendaNotaFiscalException(std::move(venda), QStringLiteral("NF-e sem a informação de endereço do destinatário."), true,
                                          false) {}
};
class NFeIEDestinatarioInvalidaException : public ClienteVendaNotaFiscalException {
public:
    explicit NFeIEDestinatarioInvalidaException(std::shared_ptr<const void> venda)
        : ClienteVendaNotaFiscalException(std::move(venda), QStringLiteral("IE do destinatário inválida."), true, false) {}
};
class NFeIEDestinatarioNaoCadastradaException : public ClienteVendaNotaFiscalException {
public:
    explicit NFeIEDestinatarioNaoCadastradaException(std::shared_ptr<const void> venda)
        : ClienteVendaNotaFiscalException(std::move(venda), QStringLiteral("IE do destinatário não cadastrada."), true, false) {}
};
