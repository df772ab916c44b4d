#pragma once

#include <optional>

#include <QString>

class QUrl;
struct EmpresaResumo;

// The text rules of the download-link dialog.
namespace WhatsappMessage {

// "Campo obrigatório" for a blank text, "Telefone inválido" for 1 to 9 digits, else nullopt.
std::optional<QString> validarTelefone(const QString& text);

// Throws "Dados da empresa não carregados." without a company record.
QString montarMensagemWhatsApp(const QString& documentName, const QString& link,
                               const std::optional<EmpresaResumo>& empresa);

// Percent-encodes the message as one query value: only unreserved characters stay, so an
// '&', '#' or '+' in a company name or link cannot cut or bend the text.
QString encodeQueryValue(const QString& text);

// https://api.whatsapp.com/send?phone=55<digits>&text=<message>
QUrl enderecoEnvio(const QString& telefone, const QString& mensagem);

// "(##) #########" applied to the digits typed so far.
QString mascaraTelefone(const QString& text);

}  // namespace WhatsappMessage
