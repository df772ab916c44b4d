#pragma once

#include <functional>

#include <QStringList>
#include <qcoro/qcorotask.h>

#include "shared/components/dialogs/default_dialog.h"

class SharePlugin;

// The frame of the two file dialogs: the title, 500 wide, "CANCELAR" and "GERAR ARQUIVO".
DefaultDialog::Options opcoesArquivoPAFNFCe(const QString& titulo, std::function<void(DefaultDialog&)> gerar);

// "GERAR ARQUIVO" of the two file dialogs: behind "Gerando arquivo..." the files are made,
// packed into "<nomeZip>.zip" and handed to the share choice under `titulo`. A location in the
// answer closes `dialog` ("Arquivo salvo com sucesso." with "ABRIR" for a saved copy); giving up
// keeps it open with its choices, and a failure is shown over it.
QCoro::Task<void> gerarECompartilharArquivosPAFNFCe(DefaultDialog* dialog, SharePlugin& share,
                                                    std::function<QCoro::Task<QStringList>()> gerar, QString nomeZip, QString titulo);
