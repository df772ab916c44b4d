#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "shared/classes/customizacao_app.h"
#include "shared/dtos/base_dto_fields.h"

// Default rule of one state for asking the customer's CPF/CNPJ.
struct AppConfigDefaultUfDto {
    BaseDtoFields base;
    QString siglaEstado;
    bool definirLimiteCpf = false;
    double valorLimiteCpf = 0;
};

// The installation's settings row.
struct AppConfigDto {
    BaseDtoFields base;
    bool hideConfigNotaFiscal = false;
    bool tutorialCadastroAutomaticoProduto = false;
    bool tutorialImportarCliente = false;
    std::optional<QString> tokenApi;
    std::optional<QString> ultimoHistoricoVersoesExibido;
    std::optional<QString> versaoMinima;
    std::optional<QString> idOperador;
    std::optional<QString> senhaOperadorLogado;  // clear text in memory, encrypted in the row
    int qtdReenvioEmailRecuperarSenha = 0;
    std::optional<QDateTime> dataHoraUltimoReenvioEmailRecuperarSenha;
    CustomizacaoApp customizacaoApp = CustomizacaoApp::padrao();
    QString serialAplicativo;
    QString serialHardware;
    bool migracaoSerialRealizada = false;
    bool apenasProdutosComEstoque = false;
    bool exibirEstoque = false;
    bool solicitarCpf = true;
    std::optional<bool> definirLimiteCpf;
    std::optional<double> valorLimiteCpf;
    bool exibirProdutosPDVEmGrid = true;
    int qtdReenvioEmailRestaurarBackup = 0;
    std::optional<QDateTime> dataHoraUltimoReenvioEmailRestaurarBackup;
    bool hideSincronizacaoDesabilitada = false;
    bool hideValoresDashboard = false;
    std::optional<QString> fonteNcm;  // source of the loaded IBPTax table
    std::optional<std::vector<AppConfigDefaultUfDto>> configDefaultUf;

    // The limit of the state unless the installation set its own; throws when the defaults are
    // attached and lack the state.
    std::optional<double> valorLimiteCpfOrDefault(const QString& siglaEstado) const;
    std::optional<bool> definirLimiteValorOrDefault(const QString& siglaEstado) const;

    // Password-recovery e-mails: one hour after the third, another is allowed.
    std::chrono::milliseconds tempoUltimoReenvioEmailRecuperacaoSenha(const QDateTime& now = QDateTime::currentDateTime()) const;
    std::chrono::milliseconds tempoRestanteLiberacaoReenvioEmailRecuperacaoSenha(
        const QDateTime& now = QDateTime::currentDateTime()) const;
    bool isReenvioEmailRecuperacaoSenhaBloqueado(const QDateTime& now = QDateTime::currentDateTime()) const;
};
