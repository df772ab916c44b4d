/*
 * Turns a stored NFC-e and its context into a printed DANFE by filling a ComprovanteDanfe layout
 * and running it. The constructor only stores the data; build() copies it into the layout's
 * fields, replaces missing company data with empty values and awaits the layout. The lines
 * themselves, the cut and the moment of printing are the layout's business.
 */
#include "shared/comprovante/documentos/danfe_receipt_document.h"

#include <QCoro/QCoroTask>

#include "cupomaro/src/comprovante_interface.h"
#include "shared/comprovante/documentos/danfe_receipt_layout.h"

ComprovanteDANFE::ComprovanteDANFE(DadosEmpresaDto dadosEmpresa, ImpressoraConfigDto impressoraConfig, bool logoHabilitada,
                                   fiskaro::NFe nfe, QString protocolo, QDateTime dataAutorizacao, AppConfigDto appConfig,
                                   std::optional<bool> viaConsumidor, QString mensagemFisco, QString observacao,
                                   std::optional<int> numeroAtendimento)
    : ComprovanteDocumento(std::move(dadosEmpresa), std::move(impressoraConfig), logoHabilitada), nfe_(std::move(nfe)),
      protocolo_(std::move(protocolo)), dataAutorizacao_(std::move(dataAutorizacao)), appConfig_(std::move(appConfig)),
      viaConsumidor_(viaConsumidor), mensagemFisco_(std::move(mensagemFisco)), observacao_(std::move(observacao)),
      numeroAtendimento_(numeroAtendimento)
{
}

QCoro::Task<void> ComprovanteDANFE::build()
{
    // The layout receives printing as a callback into this document, so the document must outlive
    // the task. The callback has to be given here, as the layout calls it as its last step.
    ComprovanteDanfe layout(*comprovante, [this] { return imprimir(); });
    layout.cabecalho = cupomaro::DadosCabecalho(dadosEmpresa.razaoSocial.value_or(QString()), dadosEmpresa.nome.value_or(QString()),
                                                dadosEmpresa.cpfCnpj.value_or(QString()), dadosEmpresa.fone.value_or(QString()),
                                                dadosEmpresa.endereco.enderecoCompleto());
    layout.nfe = nfe_;
    layout.protocolo = protocolo_;
    layout.dataAutorizacao = dataAutorizacao_;
    layout.viaConsumidor = viaConsumidor_;
    layout.mensagemFisco = mensagemFisco_;
    layout.observacao = observacao_;
    layout.numeroAtendimento = numeroAtendimento_;
    layout.fonteNcm = appConfig_.fonteNcm.value_or(QString());
    layout.logo = dadosEmpresa.logoEmpresa.value_or(QByteArray());
    layout.logoHabilitada = logoHabilitada;
    // An unset column count is taken as 48 and so as wide paper; 47 or fewer selects the narrow
    // item layout.
    layout.impressoraEstreita = impressoraConfigDto.numeroColunas.value_or(48) < 48;
    QCoro::Task<void> t = layout.build();
    co_await std::move(t);
}
