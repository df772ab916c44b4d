#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// The answer of "Cliente sem CPF/CNPJ": the document as typed (empty: issue without customer).
struct DocumentoClienteResponse {
    QString documento;
    bool desistiu = true;
};

namespace CpfCnpjNota {
// "Campo obrigatório" (when required), "CPF/CNPJ inválido", or none.
std::optional<QString> validar(const QString& texto, bool obrigatorio);
}  // namespace CpfCnpjNota

// "Cliente sem CPF/CNPJ": asked before a note for a customer without either document. A click
// outside gives none.
class InformarCpfCnpjClienteNotaDialog {
public:
    static QCoro::Task<std::optional<DocumentoClienteResponse>> show(QWidget* context);
};

// What "CPF/CNPJ na nota" needs of the sale screen.
struct PdvCpfCnpjNota {
    // The open sale's document for the note.
    std::function<QString()> cpfCnpjNotaFiscal;
    // Fails when the sale's total needs a document and none is given.
    std::function<void()> verificarValorLimiteCpf;
    // Clears (empty text) or stores the document, linking a registered customer with it.
    std::function<QCoro::Task<void>(QString documento)> adicionarCpfCnpjNota;
};

// "CPF/CNPJ na nota": enters, changes or clears the document of the open sale's note. True
// when stored; none when cancelled or dismissed.
class InformarCpfCnpjNotaDialog {
public:
    static QCoro::Task<std::optional<bool>> show(QWidget* context, PdvCpfCnpjNota pdv, QString textoConfirmar = QString(),
                                                 QString textoCancelar = QString(), bool fechaAoClicarFora = false);
};
