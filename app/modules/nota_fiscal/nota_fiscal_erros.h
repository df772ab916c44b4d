#pragma once

#include <exception>

#include <QString>

#include "fiskaro/src/campo/campo_invalido_exception.h"
#include "fiskaro/src/nfe/enum_modelo.h"
#include "fiskaro/src/retorno/exc_rejeicao.h"
#include "shared/exceptions/app_exception.h"

using fiskaro::EnumModelo;
namespace Modelo = fiskaro::Modelo;

// The failures of issuing that the note step tells apart. The issuing layers raise them; the
// step only reads their kind, code and XML.

// The tax authority refused the note (code and returned XML): raised by the issuing layers.
using fiskaro::ExcRejeicao;
using fiskaro::ExcRejeicaoConsumoIndevido;

// Any failure of validating or sending the note, with what caused it.
class ExcEmissaoNotaFiscal : public AppException {
public:
    explicit ExcEmissaoNotaFiscal(std::exception_ptr cause, bool erroTransmissao = true)
        : AppException(textoDe(cause)), cause_(std::move(cause)), erroTransmissao_(erroTransmissao) {}
    const std::exception_ptr& cause() const noexcept { return cause_; }
    bool erroTransmissao() const noexcept { return erroTransmissao_; }

private:
    static QString textoDe(const std::exception_ptr& e)
    {
        try {
            if (e) std::rethrow_exception(e);
        } catch (const AppException& a) {
            return a.message();
        } catch (const std::exception& s) {
            return QString::fromUtf8(s.what());
        } catch (...) {
        }
        return QStringLiteral("Erro ao emitir a nota fiscal.");
    }
    std::exception_ptr cause_;
    bool erroTransmissao_;
};

// A field the note needs is empty: the fiscal model's field rule raises it while the note is built.
using fiskaro::CampoInvalidoException;
using fiskaro::CampoObrigatorioException;

// The company record is not fit for the note (rejection 209).
class ExcDadosEmpresaInvalido : public AppException {
public:
    using AppException::AppException;
};
