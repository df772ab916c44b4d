/*
 * Groups payment-form errors under one base, so a handler can catch the whole family or just the
 * case where no form is configured.
 */
#pragma once

#include "shared/exceptions/app_exception.h"

class CatalogoFormasPagamentoException : public AppException {
public:
    using AppException::AppException;
};

class NenhumaFormaPagamentoCatalogoOnlineException final : public CatalogoFormasPagamentoException {
public:
    NenhumaFormaPagamentoCatalogoOnlineException()
        : CatalogoFormasPagamentoException(
              QStringLiteral("É necessário configurar no mínimo uma forma de pagamento para o Catálogo Online."))
    {
    }
};
