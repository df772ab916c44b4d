#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "certano/src/certificate.h"
#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"

class ICertificadoUi;
class IDadosEmpresaSource;
class LoadingDialogController;
class QWidget;
struct DialogAction;

// "Ops!" when the DF-e query has no usable certificate: "CANCELAR" gives nothing, "SELECIONAR
// CERTIFICADO" runs the certificate choice (with its progress over the text) and gives the
// certificate chosen. Both buttons are off while the choice runs.
class SemCertificadoDfeDialog {
public:
    static QCoro::Task<std::optional<Certificate>> show(QWidget* context, bool vencido, LoadingDialogController& progresso,
                                                        std::shared_ptr<ICertificadoUi> ui, std::shared_ptr<IDadosEmpresaSource> empresa);
};

// The check mark and "XML importado com sucesso!"; "FAZER ENTRADA" closes and opens the invoice.
class XmlImportadoDialog {
public:
    static QCoro::Task<void> show(QWidget* context, NotaFiscalCompraSimpleDto nota,
                                  std::function<void(const NotaFiscalCompraSimpleDto&)> abrir);
};

// "DETALHES" of an error dialog: a dialog with `texto` and "OK".
DialogAction acaoDetalhes(const QString& texto);
