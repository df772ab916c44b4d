/*
 * Supplies the two concrete fiscal-code dialogs, which differ only in their rules and object name.
 * Each show creates its dialog on the heap and hands it to aguardar, whose task yields the code;
 * input and validation stay in the base class.
 */
#include "shared/components/dialogs/editar_ncm_dialog.h"

EditarCodigoFiscalDialog::Regras EditarNcmDialog::regrasNcm()
{
    // The values follow the field order of Regras. The false makes the code required, where the
    // CEST rules pass true.
    return {QStringLiteral("Digite o código do NCM"), QStringLiteral("Código NCM"), kMaximo, false,
            QStringLiteral("NCM deve conter 8 dígitos.")};
}

EditarNcmDialog::EditarNcmDialog(QWidget* context, const std::optional<QString>& ncm)
    : EditarCodigoFiscalDialog(context, regrasNcm(), ncm)
{
    setObjectName(QStringLiteral("EditarNcmDialog"));
}

QCoro::Task<std::optional<QString>> EditarNcmDialog::show(QWidget* context, std::optional<QString> ncm)
{
    return aguardar(new EditarNcmDialog(context, ncm));
}

EditarCodigoFiscalDialog::Regras EditarCestDialog::regrasCest()
{
    return {QStringLiteral("Digite o código do CEST"), QStringLiteral("Código CEST"), kMaximo, true,
            QStringLiteral("CEST deve conter 7 dígitos.")};
}

EditarCestDialog::EditarCestDialog(QWidget* context, const std::optional<QString>& cest)
    : EditarCodigoFiscalDialog(context, regrasCest(), cest)
{
    setObjectName(QStringLiteral("EditarCestDialog"));
}

QCoro::Task<std::optional<QString>> EditarCestDialog::show(std::optional<QString> cest, QWidget* context)
{
    // The optional is a by-value parameter, and the constructor has used it before any wait
    // begins.
    return aguardar(new EditarCestDialog(context, cest));
}
