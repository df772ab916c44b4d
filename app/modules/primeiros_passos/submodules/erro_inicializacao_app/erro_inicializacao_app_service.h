#pragma once

#include <memory>
#include <optional>

#include "modules/primeiros_passos/submodules/erro_inicializacao_app/erro_inicializacao_app_repository_local.h"

// The start-up error screen's service: the repository's reads and repair, and the verification
// e-mail sent through the maker's account service. Blocking; call it off the UI thread.
class ErroInicializacaoAppService {
public:
    explicit ErroInicializacaoAppService(std::shared_ptr<ErroInicializacaoAppRepositoryLocal> repository);

    int getDadosSincronizacao() const { return repository_->getDadosSincronizacao(); }
    CpfCnpjEmail getCpfCnpjEmail() const { return repository_->getCpfCnpjEmail(); }
    InfoReenvioEmail getInfoReenvioEmailRestauracaoBackup() const { return repository_->getInfoReenvioEmailRestauracaoBackup(); }
    void updateInfoReenvioEmailRestauracaoBackup(const std::optional<QDateTime>& quando, int quantidade) const
    {
        repository_->updateInfoReenvioEmailRestauracaoBackup(quando, quantidade);
    }
    void restaurarBancoDeDadosCorrompido() const { repository_->restaurarBancoDeDadosCorrompido(); }

    // Sends the code and gives it back, for the screen to compare with what the user types.
    std::optional<QString> enviarEmail(const QString& cpfCnpj, const QString& assunto);

private:
    void generateToken();
    std::shared_ptr<ErroInicializacaoAppRepositoryLocal> repository_;
    std::optional<QString> token_;
};
