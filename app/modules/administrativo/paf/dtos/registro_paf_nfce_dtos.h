#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QVariant>

#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"

struct SituacaoTributariaIcmsDto;

// The fixed-width records of the two PAF-NFC-e files, their code tables and the field writers.
// Nothing here reads the database or the disk.

enum class EnumTipoRegistroPAFNFCe { U1, A2, P2, E2, S2, S3, J1, J2, Z1, Z2, Z3, Z4, Z9 };
QString tipoRegistroPAFNFCe(EnumTipoRegistroPAFNFCe tipo);

enum class EnumCodigoTipoDocumentoPAFNFCe { NFCe = 1, NFe = 2, OperacaoNaoTributavel = 3 };
// 1, 2 or 3; another code throws "Código inválido para o tipo de documento do PAF-NFC-e.".
EnumCodigoTipoDocumentoPAFNFCe codigoTipoDocumentoPAFNFCe(qint64 codigo);

enum class EnumCodigoSituacoesTributariasPAFNFCe { isento, naoTributado, substituicaoTributaria, tributadoPeloICMS };
namespace CodigoSituacoesTributariasPAFNFCe {
QString codigo(EnumCodigoSituacoesTributariasPAFNFCe s);  // "I", "N", "F", "T"
EnumCodigoSituacoesTributariasPAFNFCe getBySituacaoTributariaIcmsDto(const SituacaoTributariaIcmsDto& situacao);
}  // namespace CodigoSituacoesTributariasPAFNFCe

enum class EnumMensuracaoEstoquePAFNFCe { positivo, negativo };
enum class EnumIndicadorArredondamentoTruncamentoPAFNFCe { A };
enum class EnumIndicadorProducaoPropriaTerceiroPAFNFCe { T };
enum class EnumIndicadorTipoAcrescimoDescontoPAFNFCe { valor };

// Each writer gives exactly `tamanho` characters: shorter values are filled, longer ones are cut
// (texts keep their start, numbers their last digits), so no later field of a line shifts.
namespace PAFNFCeArquivoHelper {
// Accents removed, control characters as blanks, blank-filled on the right.
QString transformaTextoEmLinha(const QString& texto, int tamanho);
// A text keeps only its digits; an integer or a real is rounded to `casasDecimais` and written
// with them implied. Zero-filled on the left. Anything else throws "Tipo de valor não suportado.".
QString transformaNumeroEmLinha(const QVariant& valor, int tamanho, int casasDecimais = 0);
QString transformaDataEmLinha(const QDateTime& dataHora, int tamanho);  // "ddMMyyyy"
QString transformaHoraEmLinha(const QDateTime& dataHora, int tamanho);  // "HHmmss"
}  // namespace PAFNFCeArquivoHelper

struct RegistroU1IdentificacaoEstabelecimentoPAFNFCeDto {
    EnumTipoRegistroPAFNFCe tipoRegistro = EnumTipoRegistroPAFNFCe::U1;
    QString cpfCnpj;
    QString inscricaoEstadual;
    QString inscricaoMunicipal;
    QString razaoSocial;
    QString montarLinhaArquivo() const;
    bool operator==(const RegistroU1IdentificacaoEstabelecimentoPAFNFCeDto&) const = default;
};

struct RegistroZ1IdentificacaoUsuarioPAFNFCeDto : RegistroU1IdentificacaoEstabelecimentoPAFNFCeDto {
    RegistroZ1IdentificacaoUsuarioPAFNFCeDto() { tipoRegistro = EnumTipoRegistroPAFNFCe::Z1; }
    bool operator==(const RegistroZ1IdentificacaoUsuarioPAFNFCeDto&) const = default;
};

struct RegistroZ2IdentificacaoEmpresaDesenvolvedoraPAFNFCeDto : RegistroU1IdentificacaoEstabelecimentoPAFNFCeDto {
    RegistroZ2IdentificacaoEmpresaDesenvolvedoraPAFNFCeDto() { tipoRegistro = EnumTipoRegistroPAFNFCe::Z2; }
    // Shown by the identification dialog; not written to the file.
    QString endereco;
    QString contato;
    QString telefone;
    bool operator==(const RegistroZ2IdentificacaoEmpresaDesenvolvedoraPAFNFCeDto&) const = default;
};

struct RegistroZ3IdentificacaoDoAplicativoPAFNFCeDto {
    QString nomeAplicativo;
    QString versaoAplicativo;
    QString arquiteturaBancoDados = QStringLiteral("Banco de dados interno");
    QString arquiteturaImplantacao = QStringLiteral("PAF-NFC-e Local");
    QString montarLinhaArquivo() const;
    bool operator==(const RegistroZ3IdentificacaoDoAplicativoPAFNFCeDto&) const = default;
};

struct RegistroA2TotalDiarioDeMeiosDePagamentoPAFNFCeDto {
    QDateTime data;
    EnumFormaPagamento formaPagamento = EnumFormaPagamento::dinheiro;
    EnumCodigoTipoDocumentoPAFNFCe codigoTipoDocumento = EnumCodigoTipoDocumentoPAFNFCe::NFCe;
    double valor = 0;
    std::optional<QString> cpfCnpjCliente;
    std::optional<QString> numeroDocumento;
    QString montarLinhaArquivo() const;
    bool operator==(const RegistroA2TotalDiarioDeMeiosDePagamentoPAFNFCeDto&) const = default;
};

struct RegistroP2RelacaoMercadoriasServicosPAFNFCeDto {
    QString cpfCnpjEstabelecimento;
    QString codigo;
    std::optional<QString> cest;
    std::optional<QString> ncm;
    QString descricao;
    QString unidade;
    EnumIndicadorArredondamentoTruncamentoPAFNFCe indicadorArredondamento = EnumIndicadorArredondamentoTruncamentoPAFNFCe::A;
    EnumIndicadorProducaoPropriaTerceiroPAFNFCe indicadorProducao = EnumIndicadorProducaoPropriaTerceiroPAFNFCe::T;
    EnumCodigoSituacoesTributariasPAFNFCe situacaoTributaria = EnumCodigoSituacoesTributariasPAFNFCe::tributadoPeloICMS;
    double aliquota = 0;
    double valorUnitario = 0;
    QString montarLinhaArquivo() const;
    bool operator==(const RegistroP2RelacaoMercadoriasServicosPAFNFCeDto&) const = default;
};

struct RegistroE2RelacaoMercadoriasEmEstoquePAFNFCeDto {
    QString cpfCnpjEstabelecimento;
    QString codigo;
    std::optional<QString> cest;
    std::optional<QString> ncm;
    QString descricao;
    QString unidade;
    EnumMensuracaoEstoquePAFNFCe mensuracaoEstoque = EnumMensuracaoEstoquePAFNFCe::positivo;
    double qtdEstoque = 0;  // never negative: the sign is apart
    QDateTime dataEstoque;
    QDateTime dataEmissao;
    QString montarLinhaArquivo() const;
    bool operator==(const RegistroE2RelacaoMercadoriasEmEstoquePAFNFCeDto&) const = default;
};

struct RegistroS2MesaContaDeClienteAbertasPAFNFCeDto {
    QString cnpjEstabelecimento;
    QDateTime dataHoraCriado;
    QString numeroDaMesaOuContaCliente;
    double valorTotal = 0;
    QString numeroDocumento;
    bool isMesa = false;
    QString numeroDaMesaOuContaClienteDisplay() const;
    QString montarLinhaArquivo() const;
    bool operator==(const RegistroS2MesaContaDeClienteAbertasPAFNFCeDto&) const = default;
};

struct RegistroS3ItensMesaContaDeClienteAbertasPAFNFCeDto {
    QString cnpjEstabelecimento;
    QDateTime dataHoraAbertura;
    QString numeroDaMesaOuContaCliente;
    QString codigoProduto;
    QString descricaoProduto;
    double quantidade = 0;
    QString unidadeProduto;
    double valorUnitario = 0;
    int casasDecimaisQuantidade = 0;
    int casasDecimaisValorUnitario = 2;
    QString montarLinhaArquivo() const;
    bool operator==(const RegistroS3ItensMesaContaDeClienteAbertasPAFNFCeDto&) const = default;
};

struct RegistroJ1NFCeEmitidaPeloPAFNFCeDto {
    QString cpfCnpjEstabelecimento;
    QDateTime dataEmissao;
    double subtotalDocumento = 0;
    double descontoDocumento = 0;
    EnumIndicadorTipoAcrescimoDescontoPAFNFCe tipoDesconto = EnumIndicadorTipoAcrescimoDescontoPAFNFCe::valor;
    double acrescimoDocumento = 0;
    EnumIndicadorTipoAcrescimoDescontoPAFNFCe tipoAcrescimo = EnumIndicadorTipoAcrescimoDescontoPAFNFCe::valor;
    double valorTotalLiquido = 0;
    QString tipoEmissao;  // "1" normal, "9" offline contingency
    QString chaveAcesso;
    QString numero;
    QString serie;
    std::optional<QString> cpfCnpjAdquirente;
    QString montarLinhaArquivo() const;
    bool operator==(const RegistroJ1NFCeEmitidaPeloPAFNFCeDto&) const = default;
};

struct RegistroJ2DetalhesDaNFCeEmitidasEmContingenciaPAFNFCeDto {
    QString cpfCnpjEstabelecimento;
    QDateTime dataEmissao;
    int numeroItem = 0;
    QString codigoProduto;
    QString descricao;
    double quantidade = 0;
    QString unidade;
    double valorUnitario = 0;
    double desconto = 0;
    double acrescimo = 0;
    double valorTotalLiquido = 0;
    QString totalizadorParcial;
    int casasDecimaisQuantidade = 0;
    int casasDecimaisValorUnitario = 2;
    QString numeroNFCe;
    QString serieNFCe;
    QString chaveAcessoNFCe;
    QString montarLinhaArquivo() const;
    bool operator==(const RegistroJ2DetalhesDaNFCeEmitidasEmContingenciaPAFNFCeDto&) const = default;
};

struct RegistroZ4TotalizacaoSaidasAoCpfCnpjPAFNFCeDto {
    QString cpfCnpj;
    double totalizacaoMensal = 0;
    double totalizacaoVendas = 0;
    double totalizacaoOutrasSaidas = 0;
    QDateTime dataInicialSaidas;
    QDateTime dataFinalSaidas;
    QDateTime dataHoraGeracao;
    QString montarLinhaArquivo() const;
    bool operator==(const RegistroZ4TotalizacaoSaidasAoCpfCnpjPAFNFCeDto&) const = default;
};

struct RegistroZ9TotalizacaoArquivoPAFNFCeDto {
    QString cpfCnpjDesenvolvedora;
    QString inscricaoEstadualDesenvolvedora;
    int quantidadeRegistrosZ4 = 0;
    QString montarLinhaArquivo() const;
    bool operator==(const RegistroZ9TotalizacaoArquivoPAFNFCeDto&) const = default;
};

// An item moved between tables or tabs that are still open (a printed report, not a file).
struct RegistroItensTransferenciasEntreMesasPAFNFCeDto {
    QString identificadorOrigem;
    QString identificadorDestino;
    QString descricaoProduto;
    double quantidade = 0;
    QString unidadeProduto;
    double valorUnitario = 0;
    int casasDecimaisQuantidade = 0;
    bool origemIsMesa = false;
    bool destinoIsMesa = false;
    QString mesaContaClienteOrigemDisplay() const;
    QString mesaContaClienteDestinoDisplay() const;
    bool operator==(const RegistroItensTransferenciasEntreMesasPAFNFCeDto&) const = default;
};

struct RegistroTransferenciasEntreMesasPAFNFCeDto {
    QString mesaContaClienteDestinoDisplay;
    std::vector<RegistroItensTransferenciasEntreMesasPAFNFCeDto> itens;
    bool operator==(const RegistroTransferenciasEntreMesasPAFNFCeDto&) const = default;
};

// "Mesa <n>" for a table, "Conta de cliente <n>" for a tab.
QString mesaOuContaClienteDisplay(bool isMesa, const QString& identificador);

struct RegistroPAFNFCeDto {
    RegistroU1IdentificacaoEstabelecimentoPAFNFCeDto registroU1;
    std::vector<RegistroA2TotalDiarioDeMeiosDePagamentoPAFNFCeDto> registrosA2;
    std::vector<RegistroP2RelacaoMercadoriasServicosPAFNFCeDto> registrosP2;
    std::vector<RegistroE2RelacaoMercadoriasEmEstoquePAFNFCeDto> registrosE2;
    std::vector<RegistroS2MesaContaDeClienteAbertasPAFNFCeDto> registrosS2;
    std::vector<RegistroS3ItensMesaContaDeClienteAbertasPAFNFCeDto> registrosS3;
    std::vector<RegistroJ1NFCeEmitidaPeloPAFNFCeDto> registrosJ1;
    std::vector<RegistroJ2DetalhesDaNFCeEmitidasEmContingenciaPAFNFCeDto> registrosJ2;
    // U1, then every A2, P2, E2, S2, S3, J1 and J2 line in list order.
    QString montarArquivo() const;
    bool operator==(const RegistroPAFNFCeDto&) const = default;
};

struct VendasIdentificadasPeloCpfCnpjPAFNFCeDto {
    RegistroZ1IdentificacaoUsuarioPAFNFCeDto registroZ1;
    RegistroZ2IdentificacaoEmpresaDesenvolvedoraPAFNFCeDto registroZ2;
    RegistroZ3IdentificacaoDoAplicativoPAFNFCeDto registroZ3;
    std::vector<RegistroZ4TotalizacaoSaidasAoCpfCnpjPAFNFCeDto> registrosZ4;
    // Z1, Z2, Z3, the Z4 lines and a Z9 with the developer's document and the Z4 count.
    QString montarArquivo() const;
    bool operator==(const VendasIdentificadasPeloCpfCnpjPAFNFCeDto&) const = default;
};
