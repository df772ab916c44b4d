/*
 * Turns a numeric result code into a type name and a Portuguese message by searching a constant
 * table. `ElginError::fromCode` is the one way in, and ElginException calls it twice while it is
 * built: once for the base class's message and once for its `error` field. Both calls give equal
 * results, since the table never changes and the lookup keeps no state. A code without a row still
 * gives a complete ElginError, so callers need no separate check for a failed lookup.
 */
#include "shared/plugins/printer_plugin_base/elgin_error.h"

namespace {

// One row of the table. The rows are written as plain brace lists, so the order of these three
// fields must match the order of the values in each row; swapping `type` and `message` would still
// compile and would exchange the two texts.
struct CodigoElgin {
    // The lookup key, negative and different in each row. The values have gaps, such as the jump
    // from -6 to -11, so a row's position says nothing about its code and the table cannot be
    // indexed by it.
    int code;
    // Not unique: -4, -5, -6 and -21 share "DISPOSITIVO_NAO_ENCONTRADO" with four different
    // messages. Code that must tell these cases apart has to compare `code`. The names are plain
    // ASCII, which the Latin-1 conversion in `fromCode` relies on; an accented name would come out
    // garbled.
    const char* type;
    // Holds accented text and is decoded as UTF-8, so the compiler must store these literals in
    // that encoding. Nothing trims it on the way out: the leading space of -5 and -62 reaches
    // ElginError and the exception's message.
    const char* message;
};

// Some messages begin with a space or lack the full stop: they are the printer's own.
const CodigoElgin codigosElgin[] = {
    {-2, "TIPO_INVALIDO", "Tipo informado não corresponde a USB, RS232 ou TCP/IP."},
    {-3, "MODELO_INVALIDO", "Modelo de impressora informado é invalido ou não é suportado nessa versão."},
    {-4, "DISPOSITIVO_NAO_ENCONTRADO", "Porta de comunicação está fechada."},
    {-5, "DISPOSITIVO_NAO_ENCONTRADO", " Impressora não é uma impressora ELGIN."},
    {-6, "DISPOSITIVO_NAO_ENCONTRADO", "Conexão já está em aberto."},
    {-11, "BAUDRATE_INVALIDO", "O baudrate informado é invalido para conexão."},
    {-12, "DISPOSITIVO_NAO_EXISTE", "O dispositivo não existe para conexão."},
    {-13, "PERMISSAO_NEGADA", "Dispositivo já está aberto ou usuário não tem permissão."},
    {-14, "ERRO_SERIAL_DESCONHECIDO", "Erro desconhecido na conexão serial."},
    {-15, "DISPOSITIVO_JA_ESTA_ABERTO", "Tentativa de abrir um dispositivo já aberto."},
    {-16, "RECURSO_INDISPONIVEL", "Tentativa de acessar um recurso indisponível (removido do sistema, por exemplo)."},
    {-17, "OPERACAO_NAO_SUPORTADA", "Operação não suportada pelo sistema operacional em uso."},
    {-18, "SERIAL_TIMEOUT", "Erro de timeout."},
    {-19, "DISPOSITIVO_REMOVIDO_INESPERADAMENTE", "Ocorreu um erro de E/S quando um recurso se tornou indisponível, por exemplo, quando o dispositivo é removido inesperadamente do sistema."},
    {-21, "DISPOSITIVO_NAO_ENCONTRADO", "O dispositivo não foi encontrado."},
    {-22, "ERRO_DE_ABERTURA_PORTA_USB", "Erro ao tentar abrir a porta de comunicação."},
    {-23, "ERRO_CLAIM_UL", "Erro ao tentar reivindicar a interface do identificador do dispositivo."},
    {-31, "PORTA_TCP_INVALIDA", "Porta TCP/IP está fora dos limites."},
    {-41, "POSICAO_INVALIDA", "Posição de impressão está fora dos limites"},
    {-42, "STILO_INVALIDO", "Estilo de letra inválido"},
    {-43, "TAMANHO_INVALIDO", "Tamanho de letra inválido."},
    {-44, "ERRO_ESCRITA", "Erro na tentativa de escrita na porta de comunicação."},
    {-51, "TAMANHO_QR_INVALIDO", "Tamanho do QRCode informado está fora dos limites"},
    {-52, "NIVEL_DE_CORRECAO_INVALIDO", "Nivel de correção incorreto."},
    {-53, "DADOS_QR_INVALIDOS", "Dados informados não são válidos."},
    {-61, "CB_ALTURA_INVALIDA", "Altura informada está fora dos limites."},
    {-62, "CB_LARGURA_INVALIDA", " Largura informada está fora dos limites."},
    {-63, "CB_HRI_INVALIDO", "HRI informado está fora dos limites."},
    {-64, "CB_TIPO_INVALIDO", "O tipo de código de barras não existe."},
    {-65, "CB_DADOS_INVALIDOS", "Os dados informados não estão de acordo com o padrão aceito para o código de barras."},
    {-66, "CB_AREA_DE_IMPRESSAO_EXCEDIDA", "Código de barras atingiu a área de impressão."},
    {-71, "ERRO_XSD", "Um problema com o XSD foi encontrado."},
    {-72, "XSD_NAO_ENCONTRADO", "Arquivo de validação XML não foi encontrado."},
    {-81, "NENHUM_DADO_RETORNADO", "Nenhum dado retornou na tentativa de leitura."},
    {-91, "ASSINATURA_QRCODE_INVALIDA", "Assinatura para o QRCode inválida."},
    {-92, "DADOS_XML_VAZIO", "Função não recebeu os dados de impressão."},
    {-93, "DADOS_XML_INVALIDO", "Função não pode reconheceu os dados enviados."},
    {-94, "ARQUIVO_XML_NAO_PODE_SER_ABERTO", "Função não pode abrir o arquivo informado."},
    {-95, "ARQUIVO_XML_NAO_CONTEM_DADOS", "O Arquivo informado está vazio"},
    {-101, "VERSAO_XMLNFCE_NAO_SUPORTADA", "A versão do XML enviado para impressão não é suportada. Atualmente a versão suportada é a 4.00"},
    {-102, "VERSAO_XMLNFCE_INDEFINIDA", "Não foi possível definir a versão do XML enviado."},
    {-103, "TIPO_EMISSAO_INDEFINIDA", "Tipo de emissão não encontrada no XML.Valor referente a TAG tpEmis do XML, utilizado para imprimir cupom em contingência."},
    {-121, "PINO_INVALIDO", "Idicação de pino inválida."},
    {-122, "TEMPO_INVALIDO", "Tempo de acionamento inválido"},
    {-126, "STATUS_NAO_SUPORTADO", "Status solicitado não suportado para o modelo de impressora selecionado."},
    {-127, "PARAMETRO_TIPO_STATUS_INVALIDO", "Especificação do status inválida."},
    {-131, "KEY_INVALIDO", "Key da imagem está fora dos limites. Valor de (CHAR)32 à (CHAR)126."},
    {-132, "SCALA_INVALIDA", "Scala está fora dos limites. Valor de 1 ou 2."},
    {-171, "RECONEXOES_ESGOTADAS", "Instância da classe atingiu valor limite de reconexões do tipo."},
    {-172, "CONEXAO_ATIVA_OUTRO", "Outro tipo de dispositivo está usando a conexão."},
    {-173, "ERRO_ABERTURA_PORTA", "Erro na abertura da porta."},
    {-174, "ERRO_FECHAMENTO_PORTA", "Erro no fechamento da porta."},
    {-175, "ERRO_ESCRITA_PORTA", "Erro de escrita na porta."},
    {-176, "ERRO_NENHUM_BYTE_ENVIADO", "Nenhum byte foi enviado à impressora."},
    {-177, "ERRO_LEITURA_PORTA", "Erro de leitura na porta."},
    {-391, "MAC_ADDRESS_INVALIDO", "Mac Address inválido para conexão Bluetooth."},
    {-392, "DISPOSITIVO_NAO_SUPORTA_BT", "Dispositivo não suporta Bluetooth."},
    {-393, "BLUETOOTH_DESATIVADO", "Bluetooth do dispositivo está desativado."},
    {-394, "DISPOSITIVO_NAO_PAREADO", "Dispositivo não está pareado."},
    {-395, "ERRO_CONEXAO_BLUETOOTH", "Erro ao iniciar conexão Bluetooth."},
    {-401, "ERRO_FUNCAO_NAO_SUPORTADA", "Dispositivo não suporta a função chamada."},
    {-402, "ERRO_ID_INVALIDO", "Parâmetro ID está fora dos limites."},
    {-403, "ERRO_SERVICO_NAO_INICIADO", "A função foi chamada sem o serviço estar iniciado."},
    {-404, "ERRO_ABERTURA_NAO_AUTORIZADA", "Tentativa não autorizada para iniciar o serviço."},
    {-405, "ERRO_FECHAMENTO_NAO_AUTORIZADO", "Tentativa não autorizada para encerrar o serviço."},
    {-406, "ERRO_FUNCAO_NAO_CHAMADA_PELO_SERVICO", "A função não foi chamada pelo módulo do serviço."},
    {-407, "ERRO_FUNCAO_NAO_DISPONIVEL_VIA_SERVICO", "A função não está disponível para uso com o serviço."},
};

}  // namespace

// Returns a new value whose strings are copies, so the caller may change or keep it without
// touching the table. The code passed in is stored unchanged in both outcomes.
ElginError ElginError::fromCode(int code)
{
    // A linear search that stops at the first match: -18 gives "SERIAL_TIMEOUT" with "Erro de
    // timeout.". The order of the rows does not matter while codes are unique; if one were entered
    // twice, the later row would never be reached.
    for (const CodigoElgin& c : codigosElgin)
        if (c.code == code) return {code, QString::fromLatin1(c.type), QString::fromUtf8(c.message)};
    // Reached by 0 and positive numbers too, since the table has negative codes only. The number
    // is put into the text, so -1 gives "Erro desconhecido ou não capturado (-1)" and an unlisted
    // code can still be identified from the message alone.
    return {code, QStringLiteral("ERRO_DESCONHECIDO"), QStringLiteral("Erro desconhecido ou não capturado (%1)").arg(code)};
}
